#version 330 core
// Vertex stage of the Sky program: world-space position and normal for hemisphere lighting.

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 FragPos;
out vec3 Normal;
out float NoNormal;

void main() {
    vec4 world = model * vec4(aPos, 1.0);
    FragPos = world.xyz;
    // The model matrix only rotates, so it is its own normal matrix; inverting it for every
    // vertex would be most of the vertex stage's work on a software rasteriser.
    Normal = mat3(model) * aNormal;
    NoNormal = aNormal == vec3(0.0, 0.0, 1.0) ? 1.0 : 0.0;
    gl_Position = projection * view * world;
}
