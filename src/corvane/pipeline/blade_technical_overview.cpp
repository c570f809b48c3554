/*
 * Turns a filter bank header into a tab-indented text block and prints it. The text is built from
 * header fields alone, so no weights are needed. Printing adds nothing to the string, which
 * already ends in a newline.
 */
#include "corvane/pipeline/blade_technical_overview.h"

#include <cstdio>

#include <fmt/printf.h>

namespace corvane::BLADE {

std::string technical_overview(const BladeHeader &h) {
  const int32_t count = h.filter_count();
  std::string s = "Technical overview:\n";
  // The floating-point constant keeps fractions: 16 orientations span 11.25 degrees each.
  s += fmt::sprintf("\tOrientations: %d with each one spanning %.2f degrees\n", h.num_orientations,
                    180.0 / h.num_orientations);
  s += fmt::sprintf("\tStrength: %d in range [%.2f -> %.2f]\n", h.num_strengths, h.min_strength, h.max_strength);
  s += fmt::sprintf("\tCoherence: %d in range [%.2f -> %.2f]\n", h.num_coherences, h.min_coherence,
                    h.max_coherence);
  s += fmt::sprintf("\tQuadrupled filterbank: %d\n", h.quadruple ? 1 : 0);
  s += fmt::sprintf("\tSNR [%s]: %d in range[%.2f -> %.2f]\n", h.use_snr_buckets ? "enabled" : "disabled",
                    h.num_snrs, h.min_snr, h.max_snr);
  // The header holds just the upper bound; the range is symmetric, so the lower one is its
  // negation.
  s += fmt::sprintf("\tSoE [%s]: %d in range[%.2f -> %.2f]\n", h.use_soe_buckets ? "enabled" : "disabled",
                    h.num_soes, -h.max_soe, h.max_soe);
  s += fmt::sprintf("\tTrained with noise: %f\n", h.training_noise);
  s += fmt::sprintf("\tTotal number of filters: %d\n", count);
  s += fmt::sprintf("\tFilter size: %dx%d\n", h.ifs, h.ifs);
  s += fmt::sprintf("\tTotal trainable numbers: %d\n", h.ifs * h.ifs * count);
  // Four bytes per weight, variances not included: 1000 filters of 11x11 give 484000 bytes.
  s += fmt::sprintf("\tTotal filter bank size: %zu byte\n", size_t(h.ifs) * size_t(h.ifs) * size_t(count) * 4);
  return s;
}

void print_technical_overview(const BladeHeader &h) {
  std::fputs(technical_overview(h).c_str(), stdout);
}

}  // namespace corvane::BLADE
