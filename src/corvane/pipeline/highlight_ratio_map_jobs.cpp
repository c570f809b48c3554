/*
 * Builds the highlight-ratio map in two stages, first as interleaved CPU memory and then as a
 * texture uploaded from it. A texture request asks for the memory, which in turn asks for the
 * level of detail that the bilateral grid uses. Either request launches nothing if its resource
 * comes back locked, so requests on one shared state share the result. A launcher job waits until
 * the level is known and then starts the computation, whose product the upload job waits for.
 */
#include "corvane/pipeline/highlight_ratio_map_jobs.h"

#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/image_processing/HighlightRatioMap.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/bilateral_grid_jobs.h"
#include "corvane/pipeline/cpu_pipeline_job.h"
#include "corvane/pipeline/frame_job.h"
#include "corvane/pipeline/luminance_coefficients.h"
#include "corvane/pipeline/source_upload.h"

namespace corvane::pipeline {

namespace {

using jrs::Job;
using jrs::TypeSpec;
using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;

constexpr int32_t k_launcher_priority = 1000;

// Settles `out` on both paths, with the map or with the error of the step that failed, so that the
// upload depending on it gets an outcome.
Job::Status compute_map(Engine *engine, const LodValue &level, const ds::ColorInfo &info,
                        jrs::ResRef<GpuMemory> &out) {
  // Starts out as the error for an empty level, so a null `level` goes straight to the failure
  // branch.
  Result<GpuMemory> memory = Error("pipeline", "level of detail without an image");
  if (level) {
    Result<HalideBuffer<float, 3>> field = [&] {
      // Lives just for the lambda, so it spans the computation but not the interleaving after it.
      CpuPipelineJob counted(engine->job_system);
      return image_processing::compute_highlight_ratio_map(level->image, luminance_coefficients(info),
                                                           info.expansion_factor);
    }();
    memory = field ? interleave_highlight_ratio_map(field.value()) : Result<GpuMemory>(std::move(field).error());
  }
  if (!memory) {
    out.set_failed(std::move(memory).error());
    return Job::Status::FAILED;
  }
  out.set_value(std::move(memory).value());
  return Job::Status::SUCCESS;
}

}  // namespace

Result<GpuMemory> interleave_highlight_ratio_map(const HalideBuffer<float, 3> &field) {
  if (field.device_dirty()) {
    // Copying to the host updates the buffer's host memory and dirty state, hence the cast.
    // Without the copy, the loop below would read stale host data.
    auto &writable = const_cast<HalideBuffer<float, 3> &>(field);
    if (const int code = writable.copy_to_host(nullptr); code != 0)
      return Error("pipeline", "highlight-ratio map not copied to the host", code, "halide device error");
  }
  if (field.host == nullptr) return Error("pipeline", "highlight-ratio map without host memory");
  const int32_t w = field.dim[0].extent, h = field.dim[1].extent;
  const int64_t sx = field.dim[0].stride, sy = field.dim[1].stride, sc = field.dim[2].stride;
  // Four floats make 16 bytes per pixel, so a 200 x 100 map takes 320000 bytes. The height is
  // stored first, and the upload reads the shape back in that order.
  GpuMemory memory = GpuMemory::allocate(uint64_t(w) * uint64_t(h) * 16, 32, {h, w, 4, 4, 0});
  auto *dst = reinterpret_cast<float *>(memory.data.get());
  const float *src = field.data();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Strides count elements, so padded rows work too. In a dense planar 200 x 100 field, pixel
      // (3, 2) starts at 3 + 2 * 200 = 403 with its channels 20000 apart, and it lands in floats
      // 1612 to 1615.
      const float *p = src + x * sx + y * sy;
      float *q = dst + (size_t(y) * size_t(w) + size_t(x)) * 4;
      for (int c = 0; c < 4; ++c) q[c] = p[c * sc];
    }
  return memory;
}

jrs::ResRef<GpuMemory> create_highlight_ratio_map_gpu_memory(const std::shared_ptr<EngineFrame> &frame,
                                                             FastPipelineFrameState *f,
                                                             SharedFastPipelineFrameState *s, Engine *engine,
                                                             std::shared_ptr<jrs::SemaphoreToken> token) {
  auto [memory, op] = s->highlight_ratios_gpu_memory.acquire(&engine->job_system, true);
  // A locked resource is returned without launching a job, which keeps the map from being computed
  // again.
  if (op == jrs::AcquireOp::LOCKED) return std::move(memory);
  jrs::ResRef<LodRef> source = get_bilateral_grid_lod(frame, f, s, engine, token);
  CV_ASSERT(bool(source), "Resource not valid");

  std::shared_ptr<Job> launcher =
      frame_job(*engine, "launch_create_highlight_ratio_map_gpu_memory_job", frame, Job::CPU, 0.0f);
  launcher->set_fixed_priority(k_launcher_priority);
  // The source's value is itself a reference to a level, so the computation can name its real
  // dependency only after this one settles. That is why there are two jobs.
  launcher->set_dependencies(source);
  launcher->set_products(memory);
  launcher->set_task(
      [engine, frame, token](const LodRef &lod, jrs::ResRef<GpuMemory> &product) -> Job::Status {
        CV_ASSERT(bool(lod), "Resource not valid");
        // The computation becomes the producer; the launcher hands its product over.
        std::shared_ptr<Job> job =
            frame_job(*engine, "create_highlight_ratio_map_gpu_memory", frame, Job::HALIDE, 0.3f);
        job->semaphore_token = token;
        job->set_dependencies(lod, frame->data_frame->color_info);
        job->set_products(product);
        job->set_task(
            [engine, frame](const LodValue &level, const ds::ColorInfo &info, jrs::ResRef<GpuMemory> &out) {
              return compute_map(engine, level, info, out);
            },
            TypeSpec<Types<LodValue, ds::ColorInfo>, Uints<0, 0>>{}, TypeSpec<Types<GpuMemory>, Uints<0>>{});
        job->launch(true);
        // Success here means that the computation was launched; that job settles the product
        // later.
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<LodRef>, Uints<0>>{}, TypeSpec<Types<GpuMemory>, Uints<0>>{});
  launcher->launch(true);
  return std::move(memory);
}

TextureRef create_highlight_ratio_map_texture(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *f,
                                              SharedFastPipelineFrameState *s, Engine *engine,
                                              std::shared_ptr<jrs::SemaphoreToken> token) {
  auto [texture, op] = s->highlight_ratios_texture.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::LOCKED) return std::move(texture);
  jrs::ResRef<GpuMemory> memory = create_highlight_ratio_map_gpu_memory(frame, f, s, engine, token);

  std::shared_ptr<Job> job = frame_job(*engine, "upload_highlight_recovery", frame, Job::GPU, frame->gpu_cost);
  job->semaphore_token = std::move(token);
  job->set_dependencies(memory);
  job->set_products(texture);
  // The task keeps the reference as well as receiving its value, because the texture's bytes come
  // from an alias made on the reference.
  job->set_task(
      [memory](const GpuMemory &m, TextureRef &out) -> Job::Status {
        const int32_t height = m.info[0], width = m.info[1];
        Result<void> fits = check_texture_size(width, height);
        gpu::Texture t;
        if (fits) {
          // With its bytes at once: the storage of an earlier photo's map may be reused.
          t.allocate_2d_with(width, height, false, bgfx::TextureFormat::RGBA32F, 0, memory.alias(0));
          if (!bgfx::isValid(t.handle)) fits = Error("pipeline", "Highlight-ratio texture not created");
        }
        if (!fits) {
          out.set_failed(fits.error());
          return Job::Status::FAILED;
        }
        log::pipeline().debug("Set HRM data: {}x{}x{}", width, height, 4);
        out.set_value(std::move(t));
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<GpuMemory>, Uints<0>>{}, TypeSpec<Types<gpu::Texture>, Uints<jrs::k_destroy_on_gpu>>{});
  job->launch(true);
  return std::move(texture);
}

}  // namespace corvane::pipeline
