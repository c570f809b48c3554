/*
 * Builds a frame's bilateral grid and turns it into two float textures through a chain of jobs.
 * Requests run upstream: a texture asks for its host memory, the memory for the grid, the grid for
 * the image level. Data then flows back down through the histogram, packing and upload jobs. Each
 * stage has a slot in the shared state, and the caller that gets CREATED from acquire() starts the
 * work, while a caller that gets LOCKED just returns the reference. A task that fails settles its
 * product with the error before it returns FAILED, so waiting jobs are still woken.
 */
#include "corvane/pipeline/bilateral_grid_jobs.h"

#include <cstring>
#include <limits>

#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/jrs/JRS.h"
#include "corvane/pipeline/cpu_pipeline_job.h"
#include "corvane/pipeline/frame_job.h"
#include "corvane/pipeline/luminance_coefficients.h"
#include "corvane/pipeline/source_upload.h"

namespace corvane::pipeline {

namespace {

using image_processing::BilateralGrid;
using jrs::Job;
using jrs::TypeSpec;
using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;

constexpr int32_t k_launcher_priority = 1000;

// A copy of a map buffer's values that is current on the host.
template <int N>
Result<const float *> host_values(const HalideBuffer<float, N> &b) {
  if (b.device_dirty()) {
    // The grid reaches its readers as const, but bringing the host side up to date modifies the
    // buffer object, hence the cast.
    auto &writable = const_cast<HalideBuffer<float, N> &>(b);
    if (const int code = writable.copy_to_host(nullptr); code != 0)
      return Error("pipeline", "bilateral grid not copied to the host", code, "halide device error");
  }
  if (b.host == nullptr) return Error("pipeline", "bilateral grid without host memory");
  return b.data();
}

// The product is formed in 64 bits: extents of 2048, 2048 and 1024 give 2^32, which 32 bits cannot
// hold. An extent of 0 makes the count 0.
template <int N>
uint64_t value_count(const HalideBuffer<float, N> &b) {
  uint64_t n = 1;
  for (int i = 0; i < N; ++i) n *= uint64_t(b.dim[i].extent);
  return n;
}

// The upload job of one grid texture: a 3-D texture of the memory's width, height and depth.
TextureRef upload_grid_texture(const std::shared_ptr<EngineFrame> &frame, TextureRef texture, Engine *engine,
                               Token token, const char *name, bgfx::TextureFormat::Enum format,
                               jrs::ResRef<GpuMemory> memory) {
  std::shared_ptr<Job> job = frame_job(*engine, name, frame, Job::GPU, frame->gpu_cost);
  job->semaphore_token = std::move(token);
  job->set_dependencies(memory);
  job->set_products(texture);
  job->set_task(
      [memory, format](const GpuMemory &m, TextureRef &out) -> Job::Status {
        // The grid memory stores its height first: a grid 64 wide, 48 high and 16 deep arrives as
        // {48, 64, 16, 0, 0}.
        const int32_t height = m.info[0], width = m.info[1], depth = m.info[2];
        Result<void> fits = check_texture_size(width, height);
        // The depth is tested only if width and height passed, so the first error is the one
        // reported. Without the test for at least 1, a depth of 0 would slip under the limit.
        if (fits && !(depth >= 1 && uint32_t(depth) <= bgfx::getCaps()->limits.maxTextureSize))
          fits = Error("pipeline", fmt::format("Grid texture depth {} exceeds the graphics limit", depth));
        gpu::Texture t;
        if (fits) {
          t.allocate_3d(width, height, depth, false, format, 0);
          if (!bgfx::isValid(t.handle)) fits = Error("pipeline", "Grid texture not created");
        }
        if (!fits) {
          out.set_failed(fits.error());
          return Job::Status::FAILED;
        }
        // The pointer from alias() holds its own strong reference, so the memory stays valid for
        // as long as the upload keeps it, even after this task has returned.
        t.upload_3d(memory.alias(0));
        // Settling wakes the jobs that wait for the texture, so the upload has to be submitted
        // first.
        out.set_value(std::move(t));
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<GpuMemory>, Uints<0>>{}, TypeSpec<Types<gpu::Texture>, Uints<jrs::k_destroy_on_gpu>>{});
  job->launch(true);
  // A job refers to its products weakly, so references such as this one keep the texture alive for
  // its users.
  return texture;
}

}  // namespace

// Interleaves the two halves of the blurred grid into pairs, one pair per texel, and derives the
// mean from the same pass. The sizes stored with the memory cover dimensions 0 to 2 only, so the
// layout relies on a last dimension of extent 2 and on densely packed values.
Result<BlurredGridMemory> blurred_grid_memory(const BilateralGrid &grid) {
  const HalideBuffer<float, 4> &blurred = grid.blurred;
  const uint64_t n = value_count(blurred);
  BlurredGridMemory out;
  out.memory = GpuMemory::allocate(n * 4, 32, {blurred.dim[1].extent, blurred.dim[0].extent, blurred.dim[2].extent, 0, 0});
  // Fewer than two values make no pair. The result is still a success, with a NaN mean, and
  // host_values() is not asked, so missing host memory is no error here.
  if (n < 2) {
    out.mean_log_luminance = std::numeric_limits<float>::quiet_NaN();
    return out;
  }
  Result<const float *> values = host_values(blurred);
  if (!values) return std::move(values).error();
  const float *v = values.value();
  auto *dst = reinterpret_cast<float *>(out.memory.data.get());
  const uint64_t half = n / 2;
  // Summed in double, because a float total stops growing by 1 at 16777216.
  double sum0 = 0.0, sum1 = 0.0;
  // For the values 1 2 3 4 5 6, half is 3, the output is 1 4 2 5 3 6, and the sums 6 and 15 give a
  // mean of 0.4.
  for (uint64_t i = 0; i < half; ++i) {
    dst[2 * i] = v[i];
    dst[2 * i + 1] = v[half + i];
    sum0 += v[i];
    sum1 += v[half + i];
  }
  // If the second sum is 0, this yields NaN or an infinity, not an error.
  out.mean_log_luminance = float(sum0 / sum1);
  return out;
}

Result<GpuMemory> cumsum_grid_memory(const BilateralGrid &grid) {
  const HalideBuffer<float, 3> &cumsum = grid.cumsum;
  const uint64_t n = value_count(cumsum);
  // Fetched before the allocation, so a failed copy from the device allocates nothing.
  Result<const float *> values = host_values(cumsum);
  if (!values) return std::move(values).error();
  GpuMemory memory =
      GpuMemory::allocate(n * 4, 32, {cumsum.dim[1].extent, cumsum.dim[0].extent, cumsum.dim[2].extent, 0, 0});
  // One value per texel needs no reordering, but the source must be densely packed for a plain
  // copy to fit.
  std::memcpy(memory.data.get(), values.value(), n * 4);
  return memory;
}

// Settles its resource right here in the calling thread, without a job. The payload is itself a
// reference, so READY means that the level is known, not that its image has been computed.
jrs::ResRef<LodRef> get_bilateral_grid_lod(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *,
                                           SharedFastPipelineFrameState *s, Engine *engine, Token token) {
  auto [ref, op] = s->bilateral_grid_lod_resref.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::CREATED) {
    LodRef lod = engine->denoised_data_frame_lod(frame->data_frame, 3, std::move(token));
    CV_ASSERT(bool(lod), "Resource not valid");
    ref.set_value(std::move(lod));
  }
  // A structured binding is not moved implicitly on return; without std::move the reference would
  // be copied and the strong count raised and dropped once more.
  return std::move(ref);
}

// Works in two steps, because the level to depend on is known only once `source` is settled. The
// launcher waits for that reference, and then starts the histogram job, which waits for the level
// itself.
jrs::ResRef<BilateralGrid> create_bilateral_grid(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *f,
                                                 SharedFastPipelineFrameState *s, Engine *engine, Token token) {
  auto [grid, op] = s->bilateral_grid.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::LOCKED) return std::move(grid);
  jrs::ResRef<LodRef> source = get_bilateral_grid_lod(frame, f, s, engine, token);

  std::shared_ptr<Job> launcher = frame_job(*engine, "launch_create_bilateral_grid_job", frame, Job::CPU, 0.0f);
  launcher->set_fixed_priority(k_launcher_priority);
  launcher->set_dependencies(source);
  launcher->set_products(grid);
  launcher->set_task(
      [engine, frame, s](const LodRef &lod, jrs::ResRef<BilateralGrid> &product) -> Job::Status {
        CV_ASSERT(bool(lod), "Resource not valid");
        // The histogram job becomes the grid's producer, so this job need not produce it.
        // Jobs that write into the shared state hold its frame, which keeps the state.
        std::shared_ptr<Job> job =
            frame_job(*engine, "create_bilateral_grid_histogram", frame, short_pipeline_job_kind(), 0.2f * frame->gpu_cost);
        // Here `lod` stands for the level, so the histogram waits for the image and the colour
        // information, not just for the reference to it.
        job->set_dependencies(lod, frame->data_frame->color_info);
        job->set_products(product);
        job->set_task(
            [engine, frame, s](const LodValue &level, const ds::ColorInfo &info, jrs::ResRef<BilateralGrid> &out) -> Job::Status {
              // A level can be settled without an error and still hold a null pointer, which is
              // turned into a failure of the grid.
              if (!level) {
                out.set_failed(Error("pipeline", "level of detail without an image"));
                return Job::Status::FAILED;
              }
              const std::array<float, 4> c = luminance_coefficients(info);
              // The lambda limits `counted` to the construction itself: it is destroyed before the
              // product is settled and dependents wake.
              Result<BilateralGrid> built = [&] {
                CpuPipelineJob counted(engine->job_system);
                return image_processing::construct_bilateral_grid(level->image, c[0], c[1], c[2],
                                                                  info.expansion_factor, 0.02f);
              }();
              if (!built) {
                out.set_failed(std::move(built).error());
                return Job::Status::FAILED;
              }
              // Written before set_value(), since jobs waiting for the grid may run as soon as it
              // is READY. Settling also makes this plain write visible to them; in the reverse
              // order they could read an old factor.
              s->bilateral_grid_sample_correction_factor = built.value().sample_correction_factor;
              out.set_value(std::move(built).value());
              return Job::Status::SUCCESS;
            },
            TypeSpec<Types<LodValue, ds::ColorInfo>, Uints<0, 0>>{},
            TypeSpec<Types<BilateralGrid>, Uints<0>>{});
        job->launch(true);
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<LodRef>, Uints<0>>{}, TypeSpec<Types<BilateralGrid>, Uints<0>>{});
  launcher->launch(true);
  return std::move(grid);
}

jrs::ResRef<GpuMemory> create_bilateral_grid_blurred_gpu_memory(const std::shared_ptr<EngineFrame> &frame,
                                                                FastPipelineFrameState *f,
                                                                SharedFastPipelineFrameState *s, Engine *engine,
                                                                Token token) {
  auto [memory, op] = s->bilateral_grid_blurred_gpu_memory.acquire(&engine->job_system, true);
  // The slot is claimed before the grid is requested, so later callers turn back here without
  // touching any upstream stage.
  if (op == jrs::AcquireOp::LOCKED) return std::move(memory);
  jrs::ResRef<BilateralGrid> grid = create_bilateral_grid(frame, f, s, engine, std::move(token));
  std::shared_ptr<Job> job = frame_job(*engine, "create_bilateral_grid_blurred_gpu_memory", frame, Job::CPU, 1.0f);
  job->set_dependencies(grid);
  job->set_products(memory);
  job->set_task(
      [frame, s](const BilateralGrid &g, jrs::ResRef<GpuMemory> &out) -> Job::Status {
        Result<BlurredGridMemory> m = blurred_grid_memory(g);
        if (!m) {
          out.set_failed(std::move(m).error());
          return Job::Status::FAILED;
        }
        // As with the correction factor, the mean must be in place before the memory is settled; a
        // reader has to wait for this memory, not merely for the grid.
        s->bilateral_grid_mean_log_luminance = m.value().mean_log_luminance;
        out.set_value(std::move(m.value().memory));
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<BilateralGrid>, Uints<0>>{}, TypeSpec<Types<GpuMemory>, Uints<0>>{});
  job->launch(true);
  return std::move(memory);
}

jrs::ResRef<GpuMemory> create_bilateral_grid_cumsum_gpu_memory(const std::shared_ptr<EngineFrame> &frame,
                                                               FastPipelineFrameState *f,
                                                               SharedFastPipelineFrameState *s, Engine *engine,
                                                               Token token) {
  auto [memory, op] = s->bilateral_grid_cumsum_gpu_memory.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::LOCKED) return std::move(memory);
  // The blurred path requests the same grid. While that grid is alive, whichever path comes second
  // gets LOCKED inside and adds only a dependency, so one histogram serves both.
  jrs::ResRef<BilateralGrid> grid = create_bilateral_grid(frame, f, s, engine, std::move(token));
  std::shared_ptr<Job> job = frame_job(*engine, "create_bilateral_grid_cumsum_gpu_memory", frame, Job::CPU, 1.0f);
  job->set_dependencies(grid);
  job->set_products(memory);
  // Nothing is written to the shared state here, so the task captures neither the frame nor `s`.
  job->set_task(
      [](const BilateralGrid &g, jrs::ResRef<GpuMemory> &out) -> Job::Status {
        Result<GpuMemory> m = cumsum_grid_memory(g);
        if (!m) {
          out.set_failed(std::move(m).error());
          return Job::Status::FAILED;
        }
        out.set_value(std::move(m).value());
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<BilateralGrid>, Uints<0>>{}, TypeSpec<Types<GpuMemory>, Uints<0>>{});
  job->launch(true);
  return std::move(memory);
}

TextureRef create_bilateral_grid_blurred_texture(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *f,
                                                 SharedFastPipelineFrameState *s, Engine *engine, Token token) {
  auto [texture, op] = s->bilateral_grid_blurred_texture.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::LOCKED) return std::move(texture);
  // The token is copied here because the upload job below needs it as well.
  jrs::ResRef<GpuMemory> memory = create_bilateral_grid_blurred_gpu_memory(frame, f, s, engine, token);
  // RG32F matches the packed pairs: two floats, 8 bytes per texel.
  return upload_grid_texture(frame, std::move(texture), engine, std::move(token),
                             "upload_bilateral_grid_blurred", bgfx::TextureFormat::RG32F, std::move(memory));
}

TextureRef create_bilateral_grid_cumsum_texture(const std::shared_ptr<EngineFrame> &frame, FastPipelineFrameState *f,
                                                SharedFastPipelineFrameState *s, Engine *engine, Token token) {
  auto [texture, op] = s->bilateral_grid_cumsum_texture.acquire(&engine->job_system, true);
  if (op == jrs::AcquireOp::LOCKED) return std::move(texture);
  jrs::ResRef<GpuMemory> memory = create_bilateral_grid_cumsum_gpu_memory(frame, f, s, engine, token);
  // R32F matches the cumulative grid's single float, 4 bytes per texel.
  return upload_grid_texture(frame, std::move(texture), engine, std::move(token),
                             "upload_bilateral_grid_cumsum", bgfx::TextureFormat::R32F, std::move(memory));
}

}  // namespace corvane::pipeline
