// Synthetic filter banks: valid banks of smoothing filters built from a few parameters.
#pragma once

#include <vector>

#include "corvane/pipeline/blade_multiscale_array.h"

namespace pm::blade_synth {

struct SynthParams {
  int ifs = 7;
  int gfs = 3;
  std::vector<float> taps = {0.5f, 0.5f};
  int orientations = 4;
  int strengths = 2;
  int coherences = 2;
  int snrs = 2;  // 0 disables SNR buckets
  int soes = 2;  // 0 disables SoE buckets
  bool quadruple = true;
  int levels = 1;              // banks in an array
  float training_noise = 0.0f; // of bank 0; 0 with one level serves every level
  float final_noise = 1.0f;
  float sigma = 1.0f;          // spread of the input filters
  float guide_share = 0.25f;   // weight moved to the guide's centre
};

// Every filter is a normalised Gaussian on the input plus a centre weight on the
// guide; the weights of a filter sum to 1. Bank i trains for training_noise / 2^i.
corvane::BLADE::BLADE_FilterBank make_bank(const SynthParams &params, int level);
corvane::BLADE::BLADE_Multiscale_FilterBank_Array make_array(const SynthParams &params);

}  // namespace pm::blade_synth
