/*
 * Brings the raw engine up and down and hands out its frames. The constructor sizes the photo
 * semaphore, points the Halide runtime at the engine's own logging, memory and job system, then
 * launches two load jobs whose results the metadata and filter bank getters wait for. A data frame
 * holds the level-of-detail slots of one photo; an engine frame is an edit on top of it. Preparing
 * and rendering go to the pipeline stored in the engine frame, so set_pipeline must run before
 * frames are created.
 */
#include "corvane/engine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <HalideRuntime.h>
#include <spdlog/spdlog.h>

#include "corvane/common/lma.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/jrs/WorkerCount.h"
#include "corvane/pipeline/blade_files.h"
#include "pipelines/runtime_error.h"
#include "platform/gfx/gfx.h"
#include "platform/rawspeed/CameraMetaData.h"

namespace corvane {

namespace {

using jrs::detail::Types;
using jrs::detail::Uints;
using NoDeps = jrs::TypeSpec<Types<>, Uints<>>;

// A decimal value of the whole text, else nothing.
std::optional<long> environment_number(const char *name) {
  const char *text = std::getenv(name);
  // Unset and invalid differ for the caller: nullopt keeps its default, while 0 replaces it.
  if (text == nullptr) return std::nullopt;
  long value = 0;
  const char *end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  // Both checks are needed: from_chars stops at the first character it cannot use, so "8x" yields
  // 8 with ptr short of end, while empty or overflowing text sets ec.
  if (ec != std::errc() || ptr != end) return 0;  // invalid text reads as 0
  return value;
}

void halide_print_hook(void *, const char *message) { log::halide().debug("{}", message); }

// Pipelines may use aligned vector loads and stores on these blocks, hence the 128 bytes. The free
// hook below must get only blocks that came from here.
void *halide_malloc_hook(void *, size_t size) { return memory::lma_aligned_alloc(128, size); }
void halide_free_hook(void *, void *block) { memory::lma_aligned_free(block); }

// Waits for a start-up resource; its job always ends, failed or not, so this returns.
template <typename T>
Result<const T *> wait_for_start_up(const jrs::ResRef<T> &ref, const char *waited_message) {
  if (!ref) return Error("engine", "Resource not valid");
  bool waited = false;
  // This spins instead of blocking, so a caller on a worker thread keeps that worker occupied
  // until the load has ended.
  while (ref.state() != jrs::ResourceState::READY) {
    std::this_thread::yield();
    waited = true;
  }
  if (waited) spdlog::debug(waited_message);
  // READY covers a failed load too: get then returns its Error, otherwise a pointer to the value
  // held by the resource.
  return ref.get();
}

}  // namespace

int32_t max_concurrent_photos_from_environment(int32_t workers) {
  // 16 workers give 8 and 3 workers give 2. The cap of 32 below applies to the variable alone, so
  // 128 workers give 64 by default.
  int32_t limit = std::max(2, workers / 2);
  // A value of 100 becomes 32, and 1, 0 or a negative number becomes 1. Invalid text arrives as 0
  // and so also gives 1, not the default.
  if (const std::optional<long> n = environment_number("PM_MAX_CONCURRENT_PHOTOS"))
    limit = *n < 2 ? 1 : int32_t(std::min<long>(*n, 32));
  return limit;
}

// Loggers, semaphore and Halide hooks are all in place before the first job is launched, because a
// job may start on another thread at once and use them.
Engine::Engine(EngineMemoryPools &pools_, EngineResources resources)
    : pools(pools_), job_system(jrs::worker_count_from_environment()), m_resources(std::move(resources)) {
  camera_metadata_slot.setup("camera_metadata", "");
  denoising_filter_banks_slot.setup("available_denoising_fbas", "");
  setup_engine_loggers();

  max_concurrent_photos = max_concurrent_photos_from_environment(jrs::worker_count_from_environment());
  log::cv().info("Determined maximum number of concurrent full-res photos to be: {}", max_concurrent_photos);
  Result<uint8_t> semaphore = job_system.create_semaphore(max_concurrent_photos, "semaphore photos");
  CV_ASSERT(semaphore.has_value(), "semaphore photos could not be created");
  photo_semaphore = semaphore.value();

  // These settings belong to the Halide runtime, not to this object: they act on every pipeline
  // that shares the runtime.
  halide_set_custom_print(&halide_print_hook);
  // Pipeline errors are logged and returned to the caller, which fails its job.
  pipelines::install_runtime_error_handler();
  // Allocation and release are switched together, before the engine has launched a job, so that no
  // block from one allocator reaches the release function of the other.
  halide_set_custom_malloc(&halide_malloc_hook);
  halide_set_custom_free(&halide_free_hook);
  // sleep_time is the pause between two samples of Halide's profiler.
  if (halide_profiler_state *profiler = halide_profiler_get_state()) profiler->sleep_time = 100;
  // Parallel loops inside a pipeline now run on the job system's workers, so Halide's own thread
  // pool does not compete with them for cores.
  halide_set_custom_do_par_for(&jrs::JobSystem::halide_do_par_for);

  view_counter = 0;
  launch_start_up_loads();
}

namespace {

// Claims `slot` for the engine, which holds it for good, and launches its load as a fixed-priority job.
template <typename T, typename Load>
jrs::ResRef<T> launch_start_up_load(jrs::JobSystem &js, jrs::ResSlot<T> &slot, const char *job_name,
                                    int32_t priority, Load load) {
  auto [ref, op] = slot.acquire(&js, true);
  // Any other outcome would mean that the slot was claimed before, and its resource would get a
  // second producer.
  CV_ASSERT(op == jrs::AcquireOp::CREATED, "Expected resource to be created.");
  std::shared_ptr<jrs::Job> job = js.create_job(job_name);
  job->set_fixed_priority(priority);
  job->set_products(ref);
  job->set_task(
      [load](jrs::ResRef<T> &out) -> jrs::Job::Status {
        Result<T> value = load();
        // Both outcomes settle the resource, which is what ends the loop in wait_for_start_up. The
        // error is stored in it, so each later getter call sees the same failure.
        if (!value) {
          out.set_failed(std::move(value).error());
          return jrs::Job::Status::FAILED;
        }
        out.set_value(std::move(value).value());
        return jrs::Job::Status::SUCCESS;
      },
      NoDeps{}, jrs::TypeSpec<Types<T>, Uints<0>>{});
  job->launch(true);
  // A structured binding is not moved implicitly on return; without std::move the reference would
  // be copied.
  return std::move(ref);
}

}  // namespace

void Engine::launch_start_up_loads() {
  using Database = std::unique_ptr<rawspeed::CameraMetaData>;
  // The task owns a copy of the path, so it does not reach back into the engine from its worker
  // thread.
  camera_metadata = launch_start_up_load(
      job_system, camera_metadata_slot, "load cameras.xml", k_priority_load_cameras,
      [path = m_resources.camera_database]() -> Result<Database> {
        // rawspeed reports a file it cannot read or parse by throwing; the exception becomes an
        // Error here so that waiting callers receive it.
        try {
          return std::make_unique<rawspeed::CameraMetaData>(path.c_str());
        } catch (const std::exception &e) {
          return Error("engine", fmt::format("Camera database {} not loaded: {}", path.string(), e.what()));
        }
      });
  denoising_filter_banks = launch_start_up_load(
      job_system, denoising_filter_banks_slot, "load denoising filters", k_priority_load_filters,
      [path = m_resources.denoising_filters]() -> Result<FilterBankArrays> {
        log::denoise().info("Loading {}", corvane::outside(path.string()));
        auto array = std::make_shared<BLADE::BLADE_Multiscale_FilterBank_Array>();
        Result<void> loaded = BLADE::load_filter_bank_array(path, *array);
        if (!loaded) {
          // Not fatal: the engine runs on without denoising.
          log::denoise().error("Denoising is off: no filter bank from {}: {}", corvane::outside(path.string()),
                             corvane::outside(loaded.error().message));
          return Error("engine", fmt::format("Filter bank {} not loaded: {}", path.string(), loaded.error().message));
        }
        // The resource is a list, filled here with this single array.
        return FilterBankArrays{std::move(array)};
      });
}

Engine::~Engine() {
  // Jobs still running pipelines hand their loops to the job system: it stops first, and
  // only then go the loops back to the runtime's own pool.
  job_system.shutdown();
  // The runtime outlives the engine, so its loop hook must not keep pointing at a job system that
  // is gone. The print and memory hooks can stay, as they use no engine state.
  halide_set_custom_do_par_for(&halide_default_do_par_for);
  // The engine's own reference is dropped before the slot it came from is released, here and for
  // the camera data.
  denoising_filter_banks.reset();
  denoising_filter_banks_slot.release();
  camera_metadata.reset();
  camera_metadata_slot.release();
}

// The destructor stops the job system again, so a second shutdown of it must be harmless.
void Engine::shutdown() { job_system.shutdown(); }

void Engine::init_gpu() {
  // Stored ahead of the early return, so the job system knows its GPU thread even when there is no
  // graphics layer.
  job_system.m_gpu_thread_id.store(std::this_thread::get_id());
  if (bgfx::getCaps() == nullptr) return;  // no graphics layer: nothing to render with
  if (Result<void> ready = effects_renderer.init(); !ready)
    log::cv().error("Effects renderer not initialised, renders will fail: {}",
                    corvane::outside(ready.error().to_string()));
}

Result<const rawspeed::CameraMetaData *> Engine::get_camera_metadata() {
  Result<const std::unique_ptr<rawspeed::CameraMetaData> *> r =
      wait_for_start_up(camera_metadata, "Spinned for CameraData to become available.");
  // The two Result types differ, so the error has to be handed over explicitly.
  if (!r) return std::move(r).error();
  // The raw pointer stays owned by the slot's resource: callers must not delete it or use it after
  // the engine is destroyed.
  return r.value()->get();
}

Result<const FilterBankArrays *> Engine::get_denoising_filter_banks() {
  return wait_for_start_up(denoising_filter_banks, "Spinned for Denoising Filter Banks to become available.");
}

uint16_t Engine::next_view_id(const char *name) {
  // Ids are handed out anew each frame: what last frame's user of this id set on it (a
  // render target, its scissor) must not reach this one, which would draw into or clip to it.
  gfx::resetView(view_counter);
  gfx::setViewName(view_counter, name);
  // The id just reset and named is returned and the counter then advances: after reset_view_ids
  // the calls give 0, 1, 2 and so on.
  return view_counter++;
}

std::unique_ptr<EngineDataFrame> Engine::create_data_frame(ds::DataSource &&source) {
  // The path must be read before source is moved into the frame below.
  std::string name = source.path.string();
  // "C:\photos\a.raw" becomes "C:/photos/a.raw"; only the name changes, not the path in the data
  // source.
  std::replace(name.begin(), name.end(), '\\', '/');
  auto frame = std::make_unique<EngineDataFrame>(std::move(source), name);
  frame->color_info_slot.setup("color_info", "");
  // Held without claiming: the first loading step that knows the colours produces it.
  frame->color_info = frame->color_info_slot.acquire(&job_system, false).first;

  static constexpr const char *k_lod_names[MAX_NUM_LODS] = {
      "EDataFrameLOD [LoD 0]", "EDataFrameLOD [LoD 1]", "EDataFrameLOD [LoD 2]", "EDataFrameLOD [LoD 3]",
      "EDataFrameLOD [LoD 4]", "EDataFrameLOD [LoD 5]", "EDataFrameLOD [LoD 6]", "EDataFrameLOD [LoD 7]",
      "EDataFrameLOD [LoD 8]", "EDataFrameLOD [LoD 9]"};
  static constexpr const char *k_denoised_names[NUM_DENOISED_LOD_SLOTS] = {
      "EDataFrameLOD [LoD 0; denoised]", "EDataFrameLOD [LoD 1; denoised]", "EDataFrameLOD [LoD 2; denoised]",
      "EDataFrameLOD [LoD 3; denoised]", "EDataFrameLOD [LoD 4; denoised]", "EDataFrameLOD [LoD 5; denoised]"};
  // With no pipeline set yet the shared state stays empty, and nothing here fills it in later.
  if (pipeline != nullptr) frame->shared_state = pipeline->create_shared_frame_state(frame->name, pools.allocator());
  // One description string, kept on the frame's own tape, serves the plain and the denoised slots
  // alike.
  const char *description = frame->string_tape.append(frame->name);
  for (size_t n = 0; n < MAX_NUM_LODS; ++n) frame->lods[n].setup(k_lod_names[n], description, pools.allocator());
  for (size_t n = 0; n < NUM_DENOISED_LOD_SLOTS; ++n)
    frame->denoised_lods[n].setup(k_denoised_names[n], description, pools.allocator());
  return frame;
}

std::unique_ptr<EngineFrame> Engine::create_frame(std::shared_ptr<EngineDataFrame> &&data_frame,
                                                  int data_frame_lod_level, std::string &&name) {
  auto frame = std::make_unique<EngineFrame>(std::move(data_frame), data_frame_lod_level, std::move(name));
  // The frame keeps the pipeline it was created with; a later set_pipeline affects new frames
  // only. One created without a pipeline fails the checks in prepare, get_frame_buffer and render.
  frame->pipeline = pipeline;
  if (pipeline != nullptr) frame->frame_state = pipeline->create_frame_state(frame->name, pools.allocator());
  return frame;
}

std::shared_ptr<pipeline::PipelinePrepareHandle> Engine::prepare(const std::shared_ptr<EngineFrame> &frame,
                                                                 pipeline::PrepareFlags flags,
                                                                 std::shared_ptr<jrs::SemaphoreToken> token) {
  CV_ASSERT(frame != nullptr && frame->pipeline != nullptr, "Frame without a pipeline");
  return frame->pipeline->prepare(frame, flags, this, std::move(token));
}

std::shared_ptr<gpu::FrameBuffer> Engine::get_frame_buffer(const std::shared_ptr<EngineFrame> &frame) {
  CV_ASSERT(frame != nullptr && frame->pipeline != nullptr, "Frame without a pipeline");
  return frame->pipeline->get_frame_buffer(frame.get(), this);
}

void Engine::render(const std::shared_ptr<pipeline::PipelinePrepareHandle> &handle,
                    const std::shared_ptr<gpu::Texture> &target, const ds::ColorInfo &color_info,
                    jrs::ResRef<jrs::Signal> signal, bool realtime,
                    jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal,
                    std::shared_ptr<jrs::SemaphoreToken> token) {
  // Checked here because signal is moved on below; the overload repeats the check for callers that
  // enter there directly.
  CV_ASSERT(true && (signal.control_block != nullptr) && (signal.state() != jrs::ResourceState::READY),
            "Resource not 'valid and not ready'");
  CV_ASSERT(handle != nullptr && handle->frame != nullptr, "Frame without a pipeline");
  // Taking the view reads the live adjustments, which is why this overload is bound to the thread
  // that sets the frame up. The other one works from the finished view and can run elsewhere.
  EngineFrame &frame = *handle->frame;
  render(handle, target, color_info, std::move(signal), realtime, std::move(restart_signal), std::move(token),
         frame.view_for_render(*frame.adjustments));
}

void Engine::render(const std::shared_ptr<pipeline::PipelinePrepareHandle> &handle,
                    const std::shared_ptr<gpu::Texture> &target, const ds::ColorInfo &color_info,
                    jrs::ResRef<jrs::Signal> signal, bool realtime,
                    jrs::ResRef<jrs::Signal, jrs::k_optional> restart_signal,
                    std::shared_ptr<jrs::SemaphoreToken> token, FrameView view) {
  CV_ASSERT(true && (signal.control_block != nullptr) && (signal.state() != jrs::ResourceState::READY),
            "Resource not 'valid and not ready'");
  CV_ASSERT(handle != nullptr && handle->frame != nullptr && handle->frame->pipeline != nullptr,
            "Frame without a pipeline");
  // The view replaces the frame's live adjustments for this render, so it has to bring its own.
  CV_ASSERT(view.adjustments != nullptr, "Frame view without adjustments");
  handle->frame->pipeline->render(handle, target, color_info, std::move(signal), realtime, std::move(restart_signal),
                                  this, std::move(token), std::move(view));
}

}  // namespace corvane
