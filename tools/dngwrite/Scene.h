// A generated test scene and its mosaic as a sensor with a given layout records it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "DngParams.h"

namespace dngwrite {

// Linear RGB in [0, 1] at a point of a width x height scene: smooth ramps
// with a few flat colour patches, so both edges and gradients are present.
std::array<double, 3> scene_rgb(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// Row-major samples: black + scene colour x (white - black) of each site's colour,
// with the 2x2 black pattern when the params has one; RGB triples for LINEAR.
std::vector<uint16_t> scene_mosaic(const DngParams &params);

}  // namespace dngwrite
