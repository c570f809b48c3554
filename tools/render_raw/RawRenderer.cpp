/*
 * Drives the engine from one thread that also serves as its GPU thread. Callers construct the
 * renderer, open() a file, then call render() and read_pixels() as often as they like. Work is
 * queued in the engine's job system, and pump_until() runs the GPU share of it and advances bgfx
 * frames while a result is awaited. The data frame, target texture and prepared handle stay in
 * members between renders, so later ones can reuse them.
 */
#include "RawRenderer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/gpu/GpuShared.h"
#include "corvane/jrs/JRS.h"
#include "platform/gfx/gfx.h"

namespace pm {

namespace {

// The slot lives just for this call; the acquired reference is what the caller passes on and waits
// for.
corvane::jrs::ResRef<corvane::jrs::Signal> fresh_signal(corvane::jrs::JobSystem &js, const char *name) {
  corvane::jrs::ResSlot<corvane::jrs::Signal> slot;
  slot.make_signal(name);
  return slot.acquire(&js, true).first;
}

}  // namespace

RawRenderer::RawRenderer(corvane::EngineResources resources, bgfx::RendererType::Enum renderer) {
  bgfx::Init init;
  init.type = renderer;
  // A failed start isn't fatal: open() still works, and render() returns an error.
  m_graphics_ok = bgfx::init(init);
  engine = std::make_unique<corvane::Engine>(pools, std::move(resources));
  corvane::select_compute_api(corvane::ComputeAPI::None);
  // The engine receives a pointer to a member. pipeline is declared before engine, so it is
  // destroyed after it.
  engine->set_pipeline(&pipeline);
  if (m_graphics_ok)
    engine->init_gpu();
  else  // GPU-kind jobs (releases) still need a thread to run on
    engine->job_system.m_gpu_thread_id.store(std::this_thread::get_id());
}

// What was obtained from the engine goes first, while the job system can still take releases; then
// the engine shuts down and is destroyed. bgfx comes last, because GPU resources must be released
// before its shutdown, and is skipped if it never started.
RawRenderer::~RawRenderer() {
  target.reset();
  prepared.reset();
  levels.clear();
  frame.reset();
  data_frame.reset();
  engine->shutdown();
  engine.reset();
  if (m_graphics_ok) bgfx::shutdown();
}

// done() is tested before the clock, so a condition that already holds returns true without
// running a job. The 300-second limit is checked between rounds and doesn't interrupt a job.
bool RawRenderer::pump_until(const std::function<bool()> &done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    // Without graphics no jobs run here; the loop just yields until other threads make the
    // condition true.
    const int32_t ran = m_graphics_ok ? engine->job_system.run_gpu_thread_jobs(1.1f).jobs_run : 0;
    if (m_graphics_ok) {
      bgfx::frame();
      engine->reset_view_ids();
    }
    if (ran == 0) std::this_thread::yield();
  }
  return true;
}

corvane::Result<void> RawRenderer::open(const std::filesystem::path &path) {
  // Missing camera metadata doesn't stop the opening: the data source then gets a null pointer.
  corvane::Result<const rawspeed::CameraMetaData *> cameras = engine->get_camera_metadata();
  data_frame = std::shared_ptr<corvane::EngineDataFrame>(
      engine->create_data_frame(corvane::ds::DataSource(cameras.has_value() ? cameras.value() : nullptr, path)));
  frame = std::shared_ptr<corvane::EngineFrame>(
      engine->create_frame(std::shared_ptr(data_frame), 0, path.filename().string() + "[FULL_RESOLUTION]"));
  if (m_graphics_ok) target = corvane::gpu::make_gpu_shared<corvane::gpu::Texture>(engine->job_system);
  auto token = engine->job_system.make_semaphore_token(uint8_t(engine->photo_semaphore));
  // Held like an application's edit handle holds them: renders after the first find them made.
  levels = engine->get_lod_chain(data_frame, 0, token);
  if (!pump_until([&] { return data_frame->color_info.state() == corvane::jrs::ResourceState::READY; }))
    return corvane::Error("render", "no colour information in time");
  // READY says that the work has ended, not that it succeeded, so the result is checked as well.
  if (corvane::Result<const corvane::ds::ColorInfo *> ci = data_frame->color_info.get(); !ci)
    return ci.error();
  return {};
}

corvane::Result<void> RawRenderer::render(const corvane::AdjustmentsModel &adjustments, int32_t width,
                                          int32_t height, int32_t bit_depth, bool realtime) {
  if (!m_graphics_ok) return corvane::Error("render", "the graphics layer did not start");
  if (!frame) return corvane::Error("render", "no file open");
  *frame->adjustments = adjustments;
  // As the application does for an edit: the photo's denoiser follows the noise amplitude.
  const float amplitude = adjustments.raw_noise_amplitude.value;
  corvane::FilterBankArrayPtr banks;
  if (amplitude > 0.0001f)
    if (corvane::Result<const corvane::FilterBankArrays *> all = engine->get_denoising_filter_banks();
        all.has_value() && !all.value()->empty())
      banks = all.value()->front();
  // Without filter banks the amplitude passed on is 0, whatever the adjustments ask for. It is
  // worked out before the next statement moves banks away, after which the test would fail.
  const float applied = banks ? amplitude : 0.0f;
  engine->apply_denoiser_settings(*data_frame, std::move(banks), applied);
  frame->max_render_width = width;
  frame->max_render_height = height;
  frame->output_bit_depth = bit_depth;
  // The view scales the picture, the fit factor only the target: a fitted render shows the
  // whole crop at the fitted zoom, and samples the level of detail that zoom needs.
  const corvane::ds::ColorInfo &info = *data_frame->color_info.get().value();
  // Clears the zoom left by an earlier render, so that the size isn't resolved with it; the new
  // fit factor is read afterwards.
  frame->geometry.zoom = 0.0;
  frame->resolve_render_size(info.width, info.height);
  frame->geometry.zoom = double(frame->fit_factor);
  auto token = engine->job_system.make_semaphore_token(uint8_t(engine->photo_semaphore));
  // A new handle before the old one goes: what both hold stays.
  prepared = engine->prepare(frame, corvane::pipeline::PREPARE_SRC_TEXTURES | corvane::pipeline::PREPARE_MAP_TEXTURES,
                             token);
  // A new signal for each render, so the wait below can't end on the READY state of an earlier
  // one.
  corvane::jrs::ResRef<corvane::jrs::Signal> signal = fresh_signal(engine->job_system, "signal");
  const corvane::ds::ColorInfo &ci = *data_frame->color_info.get().value();
  engine->render(prepared, target, ci, signal, realtime, {}, token);
  // This thread has to pump rather than block, since the GPU jobs that lead to the signal run on
  // it.
  if (!pump_until([&] { return signal.state() == corvane::jrs::ResourceState::READY; }))
    return corvane::Error("render", "the render did not finish in time");
  if (corvane::Result<const corvane::jrs::Signal *> r = signal.get(); !r) return r.error();
  return {};
}

corvane::Result<RenderedImage> RawRenderer::read_pixels() {
  // open() already creates target, so a valid handle, not the pointer alone, shows that a texture
  // exists.
  if (!target || !bgfx::isValid(target->handle)) return corvane::Error("render", "nothing rendered");
  // The recorded draw runs with this frame; the read comes with a later one.
  bgfx::frame();
  engine->reset_view_ids();
  RenderedImage image;
  image.width = target->width;
  image.height = target->height;
  image.bit_depth = target->format == bgfx::TextureFormat::RGBA16 ? 16 : 8;
  // The depth above falls back to 8 for other formats; this check keeps such an image from being
  // returned.
  if (target->format != bgfx::TextureFormat::RGBA8 && target->format != bgfx::TextureFormat::RGBA16)
    return corvane::Error("render", "only 8- and 16-bit targets are read");
  image.pixels.resize(target->read_back_size());
  if (corvane::Result<void> r = target->read_back_now(image.pixels.data(), image.pixels.size()); !r) return r.error();
  return image;
}

}  // namespace pm
