#version 330 core
// Shared vertex stage of the Phong, Toon, Normal and Wireframe Style programs.

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 FragPos;       // world space
out vec3 Normal;        // world space, not yet unit length
out float NoNormal;     // 1 where the corner carries the default normal (0, 0, 1)
out vec3 Barycentric;   // the corner's place in its triangle, for drawing edges

void main() {
    vec4 world = model * vec4(aPos, 1.0);
    FragPos = world.xyz;
    // The model matrix only rotates, so it is its own normal matrix; inverting it for every
    // vertex would be most of the vertex stage's work on a software rasteriser.
    Normal = mat3(model) * aNormal;
    NoNormal = aNormal == vec3(0.0, 0.0, 1.0) ? 1.0 : 0.0;
    // Triangles are drawn as separate corners in order, so the vertex id names the corner.
    int corner = gl_VertexID % 3;
    Barycentric = vec3(corner == 0, corner == 1, corner == 2);
    gl_Position = projection * view * world;
}
