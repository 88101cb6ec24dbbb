#version 330 core
// Phong: ambient, diffuse and Blinn-Phong specular light in lightColor on objectColor.

in vec3 FragPos;
in vec3 Normal;
in float NoNormal;

uniform vec3 lightPos;
uniform vec3 viewPos;
uniform vec3 lightColor;
uniform vec3 objectColor;

out vec4 FragColor;

// The surface normal facing the viewer: the file's normal flipped on back faces, or the
// facet's own normal where the file gave none.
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
    vec3 viewDir = normalize(viewPos - FragPos);
    vec3 n = surfaceNormal(viewDir);
    vec3 lightDir = normalize(lightPos - FragPos);

    vec3 ambient = 0.15 * lightColor;
    vec3 diffuse = max(dot(n, lightDir), 0.0) * lightColor;
    vec3 halfway = normalize(lightDir + viewDir);
    float shine = dot(n, lightDir) > 0.0 ? pow(max(dot(n, halfway), 0.0), 48.0) : 0.0;
    vec3 specular = 0.5 * shine * lightColor;

    FragColor = vec4((ambient + diffuse) * objectColor + specular, 1.0);
}
