#version 330 core
// Sky: the model lit by the sky as a hemisphere light. A surface facing straight up shows the
// sky colour itself; surfaces turning down shade towards a darker ground colour.
//
// skyColor mirrors the console preview (printSkyColor) operation for operation, so that
// what the viewer prints is what an upward-facing surface shows.

in vec3 FragPos;
in vec3 Normal;
in float NoNormal;

uniform vec3 viewPos;
uniform float height;
uniform float sunElevation;
uniform float sunIntensity;

out vec4 FragColor;

const vec3 kHighSkyColor = vec3(5.0, 15.0, 31.0) / 255.0;
const vec3 kLowSkyColor = vec3(135.0, 189.0, 255.0) / 255.0;
const vec3 kHighSunColor = vec3(255.0, 242.0, 217.0) / 255.0;
const vec3 kLowSunColor = vec3(255.0, 140.0, 77.0) / 255.0;
const vec3 kGroundTint = vec3(0.32, 0.27, 0.22);

vec3 skyColor() {
    float heightFactor = clamp(exp((-height) / 8000.0), 0.0, 1.0);
    vec3 baseColor = kHighSkyColor * (1.0 - heightFactor) + kLowSkyColor * heightFactor;
    float elevationFactor = smoothstep(0.0, 0.6, sunElevation);
    float clampedIntensity = clamp(sunIntensity, 0.0, 1.0);
    vec3 sunColor = kLowSunColor * (1.0 - elevationFactor) + kHighSunColor * elevationFactor;
    float glowAmount = ((1.0 - elevationFactor) * (clampedIntensity * 0.6)) * heightFactor;
    vec3 glowColor = glowAmount * sunColor;
    float lightFactor = ((0.45 * clampedIntensity) * elevationFactor) + 0.55;
    vec3 litColor = baseColor * lightFactor;
    return clamp(litColor + glowColor, 0.0, 1.0);
}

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
    vec3 sky = skyColor();
    vec3 ground = sky * kGroundTint;
    float up = n.y * 0.5 + 0.5;
    FragColor = vec4(mix(ground, sky, up), 1.0);
}
