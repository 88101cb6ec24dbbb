#version 330 core
// Normal: the world-space normal as a colour, n * 0.5 + 0.5.

in vec3 FragPos;
in vec3 Normal;
in float NoNormal;

uniform vec3 viewPos;

out vec4 FragColor;

vec3 surfaceNormal(vec3 viewDir) {
    if (NoNormal > 0.999) {
        vec3 facet = normalize(cross(dFdx(FragPos), dFdy(FragPos)));
        return dot(facet, viewDir) < 0.0 ? -facet : facet;
    }
    vec3 n = normalize(Normal);
    return gl_FrontFacing ? n : -n;
}

void main() {
    vec3 n = surfaceNormal(normalize(viewPos - FragPos));
    FragColor = vec4(n * 0.5 + 0.5, 1.0);
}
