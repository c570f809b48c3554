// Which levels of detail Engine serves denoised, the "denoise" job that makes one, and the frame's tiled denoiser.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/format_string.h"
#include "corvane/pipeline/blade_multiscale_array.h"
#include "corvane/pipeline/tiled_denoiser.h"
#include "corvane/priority_indicator.h"

namespace corvane {

namespace {

using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;
using Status = jrs::Job::Status;

// Compares the array by pointer, not content: reloading the same file into a new array counts as a
// change.
bool same_settings(const EngineDataFrame &frame, const FilterBankArrayPtr &banks, float amplitude) {
  auto [current, current_amplitude] = frame.denoiser_settings();
  return current == banks && current_amplitude == amplitude;
}

Error pipeline_error(int rc, size_t i, const char *what) {
  return Error("denoise", format_string("%s of denoised LoD %zu", what, i), rc, "halide pipeline error");
}

}  // namespace

size_t denoised_lod_count(const BLADE::BLADE_Multiscale_FilterBank_Array *filter_banks, float noise_amplitude) {
  if (filter_banks == nullptr) return 0;
  size_t n = filter_banks->banks.size();
  if (filter_banks->single_bank_mode()) {
    n = 1;
    // Counts level 0 plus one level per halving until the noise is down to the final level. With
    // amplitude 8 and final level 1, c runs 8, 4, 2, 1 and n ends at 4, so levels 0 to 3 are
    // denoised. An amplitude already at or below the final level gives 1.
    for (float c = noise_amplitude; c > filter_banks->final_lod_noise_level && n < MAX_NUM_LODS; c *= 0.5f) ++n;
  }
  // Only levels with a denoised slot can be served denoised; the rest stay plain.
  return std::min(n, NUM_DENOISED_LOD_SLOTS);
}

// Each denoised level is guided by the next coarser one, so a request sets up a chain of jobs.
// With four denoised levels, level 0 needs 1, 1 needs 2, 2 needs 3, and 3 is guided by plain level
// 4.
LodRef Engine::denoised_data_frame_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i,
                                       std::shared_ptr<jrs::SemaphoreToken> token) {
  CV_ASSERT(i < frame->lods.size(), "LOD level does not exist.");
  auto [banks, amplitude] = frame->denoiser_settings();
  if (!banks || i >= denoised_lod_count(banks.get(), amplitude)) return get_lod(frame, i, std::move(token));

  auto [ref, op] = frame->denoised_lods[i].acquire(&job_system, true);
  // Someone else has claimed this level and owes its job; a second job would produce the same
  // resource twice.
  if (op != jrs::AcquireOp::CREATED) return std::move(ref);

  // The recursion ends at the first level past the denoised count, at the latest level 6, which
  // get_lod serves plain.
  LodRef guide = denoised_data_frame_lod(frame, i + 1, token);
  LodRef base = get_lod(frame, i, token);
  std::shared_ptr<jrs::Job> job = job_system.create_job("denoise");
  job->description = frame->name;
  job->set_dependencies(guide, base);
  job->set_products(ref);
  // The job remembers the settings it was requested with, so it can tell later whether they are
  // still the frame's.
  job->set_task(
      [frame, banks = banks, amplitude = amplitude, i](const LodValue &guide_lod, const LodValue &base_lod,
                                                       LodRef &out) -> Status {
        // Settings changed since the request: the renewed slot gets a new job.
        if (!same_settings(*frame, banks, amplitude)) return Status::CANCELLED;
        // Halves with each level, in step with denoised_lod_count: amplitude 8 gives 8, 4, 2, 1
        // for levels 0 to 3.
        const float noise = amplitude / std::ldexp(1.0f, int(i));
        // Without single bank mode the count is at most the number of banks, so i has a bank of
        // its own.
        const BLADE::BLADE_FilterBank &bank = banks->single_bank_mode() ? banks->banks[0] : banks->banks.at(i);
        // Halide pipelines take non-const buffer pointers even for inputs. Both levels are shared
        // with other users, so their pixels must not be written here.
        auto &input = const_cast<HalideBuffer<uint16_t, 3> &>(base_lod->image);
        auto &guide_image = const_cast<HalideBuffer<uint16_t, 3> &>(guide_lod->image);
        const int32_t w = input.dim[0].extent, h = input.dim[1].extent;
        if (w < 2 || h < 2 || guide_image.dim[0].extent < 2 || guide_image.dim[1].extent < 2) {
          // The structure tensor needs 2 x 2 pixels: a level this small is served as it is.
          auto level = std::make_unique<EngineDataFrameLOD>();
          level->image.reset({w, h, input.dim[2].extent});
          level->image.allocate_host();
          // Copies all planes in one run, which relies on the planar layout without gaps between
          // rows or channels.
          std::copy_n(input.data(), size_t(w) * size_t(h) * size_t(input.dim[2].extent), level->image.data());
          level->level = int32_t(i);
          level->scale = base_lod->scale;
          out.set_value(std::move(level));
          return Status::SUCCESS;
        }
        // Holds one entry per pixel: the selection step writes which filter to use, the inference
        // step reads it.
        HalideBuffer<uint16_t, 2> filter_index(w, h);
        filter_index.allocate_host();
        log::denoise().info("Denoiser running on full LOD: {} with noise level: {}", i, noise);
        if (const int rc = bank.multiscale_filter_selection(input.raw(), guide_image.raw(), noise, filter_index.raw());
            rc != 0) {
          out.set_failed(pipeline_error(rc, i, "filter selection"));
          return Status::FAILED;
        }
        // Checked again between the two passes, so that outdated settings do not cost an inference
        // whose result nobody will request.
        if (!same_settings(*frame, banks, amplitude)) return Status::CANCELLED;
        auto level = std::make_unique<EngineDataFrameLOD>();
        level->image.reset({w, h, 3});
        level->image.allocate_host();
        int rc = bank.multiscale_inference(input.raw(), guide_image.raw(), filter_index.raw(), level->image.raw());
        // The pipeline may leave its output in device memory; readers of the level use the host
        // copy. Skipped after a failed inference, whose code is then the one reported.
        if (rc == 0) rc = level->image.copy_to_host(nullptr);
        if (rc != 0) {
          out.set_failed(pipeline_error(rc, i, "inference"));
          return Status::FAILED;
        }
        level->level = int32_t(i);
        level->scale = base_lod->scale;
        out.set_value(std::move(level));
        return Status::SUCCESS;
      },
      jrs::TypeSpec<Types<LodValue, LodValue>, Uints<0, 0>>{}, jrs::TypeSpec<Types<LodValue>, Uints<0>>{});
  // The job takes the last use of the token here; the guide and base requests above got copies.
  job->semaphore_token = std::move(token);
  job->kind = jrs::Job::HALIDE;
  job->cost = 1.0f;
  job->set_priority_callback(create_priority_indicator(frame, 0));
  job->launch(true);
  return std::move(ref);
}

void Engine::apply_denoiser_settings(EngineDataFrame &frame, FilterBankArrayPtr filter_banks, float noise_amplitude) {
  auto [current, current_amplitude] = frame.denoiser_settings();
  if (current == filter_banks && current_amplitude == noise_amplitude) return;
  const size_t old_count = denoised_lod_count(current.get(), current_amplitude);
  const size_t new_count = denoised_lod_count(filter_banks.get(), noise_amplitude);
  // The larger count covers levels that drop out as well: going from 4 to 2 renews slots 0 to 3.
  // Both counts are capped at the number of denoised slots, so the index stays in range.
  const size_t count = std::max(old_count, new_count);
  log::cv().debug("Clearing {} LODs (old={}, new={}) because of changed denoiser settings.", count, old_count,
                  new_count);
  // The settings change before the slots are renewed. The other way round, a request in between
  // could claim a renewed slot with the old settings, and its job would cancel itself with no
  // further renewal to follow.
  frame.set_denoiser_settings(std::move(filter_banks), noise_amplitude);
  for (size_t i = 0; i < count; ++i) frame.denoised_lods[i].renew_control_block();
}

std::shared_ptr<pipeline::TiledMultiscaleDenoiser> Engine::get_or_create_denoiser(EngineDataFrame &frame,
                                                                                 const ds::ColorInfo *size,
                                                                                 float noise_amplitude) {
  const FilterBankArrayPtr banks = frame.denoiser_settings().first;
  std::lock_guard<std::mutex> lock(frame.denoiser_mutex);
  if (!banks) {
    // The frame holds only a weak reference, so whoever still uses the old denoiser keeps it
    // alive.
    frame.denoiser.reset();
    log::denoise().debug("Orphan MSD");
    return {};
  }
  // A second pass is needed after a stale denoiser was retired: lock then finds nothing and a new
  // one is made.
  for (;;) {
    std::shared_ptr<pipeline::TiledMultiscaleDenoiser> msd = frame.denoiser.lock();
    if (!msd) {
      log::denoise().debug("create tiled_multiscale_denoiser for edf={}", fmt::ptr(&frame));
      msd = std::make_shared<pipeline::TiledMultiscaleDenoiser>();
      frame.denoiser = msd;
    }
    // A null engine marks a denoiser that is not set up. A call without size returns it in that
    // state, and a later call with a size completes it.
    if (size != nullptr && msd->engine == nullptr) {
      log::denoise().debug("init_tiled_multiscale_denoiser for edf={} with noise_amplitude={}", fmt::ptr(&frame),
                           noise_amplitude);
      msd->setup(this, &job_system, banks, int32_t(size->width), int32_t(size->height), noise_amplitude,
                 frame.name.c_str());
    }
    log::denoise().debug("msd->base_noise_amplitude = {}; noise_amplitude = {}", msd->base_noise_amplitude,
                         noise_amplitude);
    if (msd->engine == nullptr) return msd;
    // Amplitude 0 accepts whatever amplitude the denoiser has, as long as the banks match. One set
    // up with 4 is kept for a request of 0 or 4 and retired for 2.
    if (msd->filter_banks == banks && (noise_amplitude == msd->base_noise_amplitude || noise_amplitude == 0.0f))
      return msd;
    log::denoise().debug("Retire tiled_multiscale_denoiser for {}", fmt::ptr(&frame));
    msd->retire();
    // Other holders may keep the retired denoiser alive, so without this reset the next lock could
    // return it again.
    frame.denoiser.reset();
  }
}

}  // namespace corvane
