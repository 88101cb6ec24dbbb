#version 330 core
// Wireframe Style: a technical drawing. Flat facets on blueprint paper, tinted by how they
// face the viewer, with every triangle edge inked over them.

in vec3 FragPos;
in vec3 Barycentric;

uniform vec3 viewPos;

out vec4 FragColor;

const vec3 kPaper = vec3(0.06, 0.17, 0.38);
const vec3 kLit = vec3(0.36, 0.58, 0.86);
const vec3 kInk = vec3(0.93, 0.97, 1.0);
const float kLineWidth = 0.7;  // pixels

void main() {
    vec3 viewDir = normalize(viewPos - FragPos);
    vec3 facet = cross(dFdx(FragPos), dFdy(FragPos));
    float facing = dot(facet, facet) < 1e-30 ? 1.0 : abs(dot(normalize(facet), viewDir));
    vec3 fill = mix(kPaper, kLit, facing * facing);

    // Distance to the nearest edge in pixels, from how fast each barycentric changes.
    vec3 pixels = Barycentric / max(fwidth(Barycentric), vec3(1e-6));
    float edge = 1.0 - smoothstep(kLineWidth - 0.5, kLineWidth + 0.5, min(pixels.x, min(pixels.y, pixels.z)));

    FragColor = vec4(mix(fill, kInk, edge), 1.0);
}
