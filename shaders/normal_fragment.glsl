#version 330 core
// Normal: the world-space normal as a colour, n * 0.5 + 0.5.

in vec3 FragPos;
in vec3 Normal;
in float NoNormal;

uniform vec3 viewPos;

out vec4 FragColor;

vec3 surfaceNormal(vec3 viewDir) {
    if (NoNormal > 0.999) {
        // Lines and points have no facet: one derivative vanishes, so face the viewer.
        vec3 facet = cross(dFdx(FragPos), dFdy(FragPos));
        if (dot(facet, facet) < 1e-30) return viewDir;
        facet = normalize(facet);
        return dot(facet, viewDir) < 0.0 ? -facet : facet;
    }
    vec3 n = normalize(Normal);
    return gl_FrontFacing ? n : -n;
}

void main() {
    vec3 n = surfaceNormal(normalize(viewPos - FragPos));
    FragColor = vec4(n * 0.5 + 0.5, 1.0);
}
