// The sky colour preview: the colour the sky parameters give, printed on the console.
//
// Needs no GL context. The Sky shader computes the same colour on the GPU.
#pragma once

#include <glm/glm.hpp>

// The sky colour for a height, a sun elevation and a sun intensity, each component in 0 .. 1.
// Every operation is single precision, in a fixed order, so the result is reproducible to
// the bit: height fades the base colour from low to high sky (scale 8000), the sun lights it
// by up to 45 % from elevation 0.6 on, and a low sun adds a glow in its own colour.
glm::vec3 skyColor(float height, float elevation, float intensity);

// Prints the report for skyHeight, sunElevation and sunIntensity on standard output: an empty
// line, "=== ЦВЕТ НЕБА ===", the three parameters and the colour with two decimals. The last
// line goes through printf and is not flushed.
void printSkyColor();
