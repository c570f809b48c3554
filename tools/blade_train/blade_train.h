// Training a denoising filter bank by least squares on real photographs with simulated sensor noise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/common/halide_buffer.h"
#include "base/result.h"
#include "corvane/pipeline/blade_checkpoint.h"
#include "corvane/pipeline/blade_multiscale_array.h"

namespace pm::blade_train {

using Image = corvane::HalideBuffer<uint16_t, 3>;

// Photographs of Debian's lomiri-wallpapers-16.04; the held-back ones are for tests and benchmarks only.
std::vector<std::filesystem::path> training_photos();
std::vector<std::filesystem::path> held_back_photos();

// A JPEG in linear light, 16 bits, downscaled by an integer factor (area mean) so compression artefacts vanish.
corvane::Result<Image> load_linear(const std::filesystem::path &path, int downscale);

// Poisson-Gaussian sensor noise on the 0..1 scale: variance a² (x + r²), a the noise amplitude.
struct NoiseModel {
  float amplitude = 0.01f;
  float read_ratio = 0.03f;
};
Image add_noise(const Image &clean, const NoiseModel &noise, uint32_t seed);

// A copy of an image (buffers are not copyable).
Image copy_of(const Image &img);

// Level 0 and the halvings the engine makes of it (its bilinear resize), `levels` images in all.
std::vector<Image> pyramid(Image level0, int levels);

// Levels of the tiled denoiser for an amplitude: one per halving down to the final noise, at most 3.
int tiled_levels(const corvane::BLADE::BLADE_Multiscale_FilterBank_Array &array, float amplitude);

// Denoises levels 0 .. levels-1 of `noisy` whole, coarsest first, each guided by the denoised coarser
// one and the coarsest by the plain level `levels`; `noisy` must hold levels + 1 images.
corvane::Result<std::vector<Image>> denoise_levels(const corvane::BLADE::BLADE_Multiscale_FilterBank_Array &array,
                                                   const std::vector<Image> &noisy, float amplitude, int levels);

double psnr(const Image &a, const Image &b);

struct TrainParams {
  std::vector<std::filesystem::path> photos;
  // Each photograph at every one of these scales, so that both broad and fine detail are seen.
  std::vector<int> downscales = {2, 4, 6};
  std::vector<float> amplitudes = {0.002f, 0.004f, 0.008f, 0.016f, 0.032f, 0.064f};
  float final_lod_noise_level = 0.006f;
  int orientations = 8, strengths = 3, coherences = 2, snrs = 8, soes = 3;
  float tap_weights[2] = {0.5f, 0.5f};
  int rounds = 2;             // later rounds guide finer levels by the previous round's bank
  float sample_fraction = 0.7f;
  int threads = 6;
  uint64_t min_samples = 400;  // fewer: the filter copies the nearest well-sampled one
  double ridge = 1e-5;         // relative to the mean diagonal of the normal equations
  std::filesystem::path checkpoint;  // saved after every photo and resumed from, when set
  bool verbose = true;
};

// The empty checkpoint of the bank's configuration, its feature ranges measured on the photos.
corvane::Result<corvane::BLADE::BLADE_Checkpoint> calibrate(const TrainParams &params);
// Adds the normal equations of every photo to `checkpoint`; `guide_bank` (may be null) denoises the guides.
corvane::Result<void> accumulate(const TrainParams &params, corvane::BLADE::BLADE_Checkpoint &checkpoint,
                                 const corvane::BLADE::BLADE_Multiscale_FilterBank_Array *guide_bank, int round);
// Solves every filter; sparsely sampled ones take the nearest well-sampled filter.
corvane::BLADE::BLADE_Multiscale_FilterBank_Array solve(const TrainParams &params,
                                                        const corvane::BLADE::BLADE_Checkpoint &checkpoint);
// calibrate, then `rounds` of accumulate and solve.
corvane::Result<corvane::BLADE::BLADE_Multiscale_FilterBank_Array> train(const TrainParams &params);

}  // namespace pm::blade_train
