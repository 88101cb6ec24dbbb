#version 330 core
// Toon: four hard diffuse bands, a hard highlight and a dark rim where the surface turns away.

in vec3 FragPos;
in vec3 Normal;
in float NoNormal;

uniform vec3 lightPos;
uniform vec3 viewPos;
uniform vec3 lightColor;
uniform vec3 objectColor;

out vec4 FragColor;

const float kBands = 4.0;
const float kRimWidth = 0.3;
const vec3 kInk = vec3(0.05, 0.05, 0.08);
const vec3 kTint = vec3(1.0, 0.62, 0.3);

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

    float diffuse = max(dot(n, lightDir), 0.0);
    float band = (floor(diffuse * kBands) + 1.0) / kBands;
    vec3 color = objectColor * kTint * mix(0.25, 1.0, band) * lightColor;

    vec3 halfway = normalize(lightDir + viewDir);
    if (diffuse > 0.0 && pow(max(dot(n, halfway), 0.0), 64.0) > 0.5) color = vec3(1.0) * lightColor;

    float facing = abs(dot(n, viewDir));
    if (facing < kRimWidth) color = kInk;

    FragColor = vec4(color, 1.0);
}
