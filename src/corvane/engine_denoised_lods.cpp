// Which levels of detail Engine serves denoised.
#include "corvane/engine.h"
#include "corvane/pipeline/blade_multiscale_array.h"

namespace corvane {

size_t denoised_lod_count(const BLADE::BLADE_Multiscale_FilterBank_Array *filter_banks, float noise_amplitude) {
  if (filter_banks == nullptr) return 0;
  size_t n = filter_banks->banks.size();
  if (filter_banks->single_bank_mode()) {
    n = 1;
    for (float c = noise_amplitude; c > filter_banks->final_lod_noise_level && n < MAX_NUM_LODS; c *= 0.5f) ++n;
  }
  // Only levels with a denoised slot can be served denoised; the rest stay plain.
  return std::min(n, NUM_DENOISED_LOD_SLOTS);
}

LodRef Engine::denoised_data_frame_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i,
                                       std::shared_ptr<jrs::SemaphoreToken> token) {
  CV_ASSERT(i < frame->lods.size(), "LOD level does not exist.");
  // Denoised levels are made by the learned denoiser's filter selection and
  // inference; until those pipelines are built every level is served plain.
  return get_lod(frame, i, std::move(token));
}

}  // namespace corvane
