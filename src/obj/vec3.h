// Vec3: the three-float entry of a model's positions, normals and texture coordinates.
#pragma once

struct Vec3 {
    float x, y, z;

    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};
