// The sky colour formula and its console report.
#include "render/sky_color.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/interaction_state.h"

namespace {

// Divides 0..255 channel values down to the 0..1 range that the mixing below works in.
glm::vec3 rgb255(float r, float g, float b) { return glm::vec3(r, g, b) / 255.0f; }

const glm::vec3 kHighSkyColor = rgb255(5, 15, 31);
const glm::vec3 kLowSkyColor = rgb255(135, 189, 255);
const glm::vec3 kHighSunColor = rgb255(255, 242, 217);
const glm::vec3 kLowSunColor = rgb255(255, 140, 77);
constexpr float kHeightScale = 8000.0f;
constexpr float kElevationEdge = 0.6f;  // where the sun stops rising; also the glow weight
constexpr float kSunLightWeight = 0.45f;
constexpr float kBaseLightWeight = 0.55f;

}  // namespace

glm::vec3 skyColor(float height, float elevation, float intensity) {
    // Falls from 1 at height 0 towards 0 with altitude: 5000 gives exp(-0.625), about 0.54. A
    // negative height would make the exponential exceed 1, so the clamp holds it at the low sky
    // colour.
    const float heightFactor = glm::clamp(expf((-height) / kHeightScale), 0.0f, 1.0f);
    const glm::vec3 baseColor = glm::mix(kHighSkyColor, kLowSkyColor, heightFactor);
    // Zero at or below the horizon, 1 from elevation 0.6 on, with a smooth curve between: 0.5
    // gives about 0.93.
    const float elevationFactor = glm::smoothstep(0.0f, kElevationEdge, elevation);
    const float clampedIntensity = glm::clamp(intensity, 0.0f, 1.0f);
    const glm::vec3 sunColor = glm::mix(kLowSunColor, kHighSunColor, elevationFactor);
    // The three factors multiply, so a high sun, zero intensity or great height each removes the
    // glow.
    const float glowAmount =
        ((1.0f - elevationFactor) * (clampedIntensity * kElevationEdge)) * heightFactor;
    const glm::vec3 glowColor = glowAmount * sunColor;
    const float lightFactor = ((kSunLightWeight * clampedIntensity) * elevationFactor) + kBaseLightWeight;
    const glm::vec3 litColor = baseColor * lightFactor;
    // The sum can pass 1: at height 0, full intensity and elevation factor 0.9, blue reaches 0.955
    // + 0.048.
    return glm::clamp(litColor + glowColor, 0.0f, 1.0f);
}

void printSkyColor() {
    const glm::vec3 color = skyColor(skyHeight, sunElevation, sunIntensity);
    std::cout << "\n=== ЦВЕТ НЕБА ===" << std::endl;
    std::cout << "Параметры:" << std::endl;
    std::cout << "  height: " << skyHeight << std::endl;
    std::cout << "  sunElevation: " << sunElevation << std::endl;
    std::cout << "  sunIntensity: " << sunIntensity << std::endl;
    std::cout << "Результат (RGB):" << std::endl;
    std::printf("  %.2f %.2f %.2f\n", static_cast<double>(color.r), static_cast<double>(color.g),
                static_cast<double>(color.b));
}
