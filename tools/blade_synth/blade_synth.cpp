/*
 * Turns a SynthParams into filter banks with no training: make_bank fills a header, gives each
 * filter the same smoothing weights and refreshes the bank's buffers, and make_array repeats that
 * for each level.
 */
#include "blade_synth.h"

#include <algorithm>
#include <cmath>

namespace pm::blade_synth {

using corvane::BLADE::BLADE_FilterBank;

BLADE_FilterBank make_bank(const SynthParams &p, int level) {
  corvane::BLADE::BladeHeader h;
  h.ifs = p.ifs;
  h.gfs = p.gfs;
  h.taps = int(std::min<size_t>(p.taps.size(), corvane::BLADE::k_max_taps));
  std::copy_n(p.taps.begin(), h.taps, h.tap_weights);
  h.num_orientations = p.orientations;
  h.num_strengths = p.strengths;
  h.min_strength = 0.0f;
  h.max_strength = 0.1f;
  h.num_coherences = p.coherences;
  h.use_snr_buckets = p.snrs > 0;
  h.num_snrs = std::max(p.snrs, 1);
  h.min_snr = 0.5f;  // geometric buckets
  h.max_snr = 50.0f;
  // Halves with each level: 0.08 at level 0 becomes 0.04 at level 1 and 0.02 at level 2.
  h.training_noise = p.training_noise / std::ldexp(1.0f, level);
  h.use_soe_buckets = p.soes > 0;
  h.num_soes = std::max(p.soes, 1);
  h.max_soe = 1.0f;
  h.quadruple = p.quadruple;

  BLADE_FilterBank bank;
  bank.allocate_filters(h);
  const int input = h.ifs * h.ifs;
  const int n = h.weights_per_filter();
  std::vector<float> gauss(size_t(input), 0.0f);
  const float c = float(h.ifs - 1) / 2.0f;
  float sum = 0.0f;
  for (int y = 0; y < h.ifs; ++y)
    for (int x = 0; x < h.ifs; ++x) {
      const float d2 = (float(x) - c) * (float(x) - c) + (float(y) - c) * (float(y) - c);
      gauss[size_t(y * h.ifs + x)] = std::exp(-d2 / (2.0f * p.sigma * p.sigma));
      sum += gauss[size_t(y * h.ifs + x)];
    }
  const float guide_share = h.gfs > 0 ? p.guide_share : 0.0f;
  // Scales the input part to 1 - guide_share, so a share of 0.25 leaves 0.75 here and the guide's
  // centre weight brings the sum back to 1.
  for (float &g : gauss) g *= (1.0f - guide_share) / sum;
  for (auto &f : bank.filters) {
    std::copy(gauss.begin(), gauss.end(), f.weights);
    // Guide weights follow the input weights: with sizes 7 and 3 the guide's centre is 49 + 4 =
    // 53.
    if (h.gfs > 0) f.weights[input + (h.gfs * h.gfs) / 2] = guide_share;
    std::fill_n(f.weight_variances, n, 1e-4f);
    f.residual_variance = 1e-3;
  }
  bank.update_buffers();
  return bank;
}

corvane::BLADE::BLADE_Multiscale_FilterBank_Array make_array(const SynthParams &p) {
  corvane::BLADE::BLADE_Multiscale_FilterBank_Array array;
  array.final_lod_noise_level = p.final_noise;
  for (int level = 0; level < p.levels; ++level) array.banks.push_back(make_bank(p, level));
  return array;
}

}  // namespace pm::blade_synth
