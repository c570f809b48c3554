// The CIE 1931 2-degree observer's spectral locus: chromaticities of the monochromatic lights
// from 380 nm to 700 nm in 5 nm steps, as published.
#pragma once

#include <span>

namespace color {

struct SpectralChromaticity {
  int nm;
  double x, y;
};

// Ordered from 380 nm to 700 nm.
std::span<const SpectralChromaticity> spectralLocus();

}  // namespace color
