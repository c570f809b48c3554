/*
 * Approximates the three colour-matching curves at a wavelength in nanometres by summing weighted
 * asymmetric Gaussian lobes.
 */
#include "corvane/color/MatchingFunctions.h"

#include <cmath>

namespace color {
namespace {

// Peaks at 1 where nm equals mu. w1 and w2 are reciprocal widths below and above it: 0.0264 means
// a deviation of about 38 nm.
double lobe(double nm, double mu, double w1, double w2) {
  const double t = (nm - mu) * (nm < mu ? w1 : w2);
  return std::exp(-0.5 * t * t);
}

}  // namespace

double cmfXBar(double nm) {
  return 1.056 * lobe(nm, 599.8, 0.0264, 0.0323) + 0.362 * lobe(nm, 442.0, 0.0624, 0.0374) -
         0.065 * lobe(nm, 501.1, 0.0490, 0.0382);
}

// The weights of these two were single-precision constants.
double cmfYBar(double nm) {
  return double(0.821f) * lobe(nm, 568.8, 0.0213, 0.0247) +
         double(0.286f) * lobe(nm, 530.9, 0.0613, 0.0322);
}

double cmfZBar(double nm) {
  return double(1.217f) * lobe(nm, 437.0, 0.0845, 0.0278) +
         double(0.681f) * lobe(nm, 459.0, 0.0385, 0.0725);
}

}  // namespace color
