// The Application's render services: a photo's data frame, prepared edits and render requests.
#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "base/outside_text.h"
#include "corvane/common/assert.h"
#include "corvane/engine.h"
#include "corvane/gpu/GpuShared.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ThumbnailProvider.h"
#include "pelmora/application.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

namespace {

using corvane::jrs::Job;
using corvane::jrs::Signal;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using ExifValue = std::unique_ptr<ExifData>;
using Token = std::shared_ptr<corvane::jrs::SemaphoreToken>;

// A fresh signal of that name, claimed by the caller.
template <uint8_t F>
corvane::jrs::ResRef<Signal, F> make_signal(corvane::jrs::JobSystem &js, const char *name) {
  // The slot lasts only for this call; the signal lives on through the returned reference. A new
  // slot has no earlier claim, so the acquire must report CREATED.
  corvane::jrs::ResSlot<Signal, F> slot;
  slot.make_signal(name);
  auto acquired = slot.acquire(&js, true);
  CV_ASSERT((acquired.second == corvane::jrs::AcquireOp::CREATED), "Expected resource to be created.");
  return std::move(acquired.first);
}

constexpr float k_thumbnail_gpu_job_cost = 0.02f;
constexpr int32_t k_thumbnail_level = 3;
constexpr uint8_t k_render_prepare_flags = 0x0A;

}  // namespace

// The photo keeps only a weak reference, so the frame lives as long as someone holds the result;
// after that the next call builds a new one. If the photo has an edit, denoiser settings are
// applied to a found frame as well as to a new one.
std::shared_ptr<corvane::EngineDataFrame> Application::get_or_create_engine_data_frame(
    const std::shared_ptr<photo::Photo> &photo) {
  // Each weak reference below is read under the lock it is written under: another thread
  // may be setting it.
  std::shared_ptr<corvane::EngineDataFrame> frame;
  {
    // Held from lookup to store, or two threads could each create a frame for the same photo. It
    // is released before the denoiser settings, which may wait for the filter banks.
    std::lock_guard<std::mutex> lock(photo->mutex);
    frame = photo->engine_data_frame.lock();
    if (!frame) {
      corvane::Result<const rawspeed::CameraMetaData *> cameras = engine->get_camera_metadata();
      corvane::ds::DataSource source(cameras.has_value() ? cameras.value() : nullptr, photo->path);
      frame = std::shared_ptr<corvane::EngineDataFrame>(engine->create_data_frame(std::move(source)));
      frame->priority = photo::Photo::create_priority_indicator(photo, 0);
      photo->engine_data_frame = frame;
    }
  }
  if (!photo->edits.empty()) apply_edit_denoiser_settings(photo->edits.front().get(), frame.get());
  return frame;
}

// Each path ends in one engine call, with either a filter bank and a positive amplitude or a null
// bank and 0, so settings left by an earlier call are replaced either way.
void Application::apply_edit_denoiser_settings(photo::Edit *edit, corvane::EngineDataFrame *data_frame) {
  const float amplitude = edit->adjustments->raw_noise_amplitude.value;
  if (amplitude <= 0.0001f) {
    engine->apply_denoiser_settings(*data_frame, nullptr, 0.0f);
    return;
  }
  // The main thread never waits for the start-up load: until it ends the photo is not
  // denoised, and the next preparation (every develop render makes one) applies the banks.
  if (std::this_thread::get_id() == main_thread &&
      engine->denoising_filter_banks.state() != corvane::jrs::ResourceState::READY) {
    log::pm().debug("Denoising filter banks still loading; {} is prepared without denoising for now.",
                    corvane::outside_text(edit->path_utf8));
    engine->apply_denoiser_settings(*data_frame, nullptr, 0.0f);
    return;
  }
  // On the main thread this is reached only with the banks READY; other threads may wait here. The
  // result can still be an error or an empty list, so both are checked.
  corvane::Result<const corvane::FilterBankArrays *> banks = engine->get_denoising_filter_banks();
  // Without loaded banks the photo is not denoised.
  corvane::FilterBankArrayPtr array =
      banks.has_value() && !banks.value()->empty() ? banks.value()->front() : corvane::FilterBankArrayPtr();
  // Worked out before the array is moved into the call below. An amplitude of 0.5 without a bank
  // becomes 0, so a null array never travels with a positive amplitude.
  const float applied = array ? amplitude : 0.0f;
  engine->apply_denoiser_settings(*data_frame, std::move(array), applied);
}

EngineDataFrameHandle Application::get_engine_data_frame(const std::shared_ptr<photo::Photo> &photo, Token token) {
  if (!token) token = photo->get_semaphore_token(engine.get());
  photo::Photo::request_exif_data(photo, &engine->job_system, engine->camera_metadata);
  std::shared_ptr<corvane::EngineDataFrame> edf = get_or_create_engine_data_frame(photo);
  std::vector<corvane::LodRef> chain = engine->get_lod_chain(edf, 0, std::move(token));
  CV_ASSERT((edf != nullptr), "edf is valid");
  CV_ASSERT((!chain.empty() && bool(chain[0])), "base_lod is valid");
  return EngineDataFrameHandle(std::move(edf), std::move(chain), 0);
}

EngineDataFrameHandle Application::get_thumbnail_data_frame(const std::shared_ptr<photo::Photo> &photo,
                                                           Token token) {
  if (!token) token = photo->get_semaphore_token(engine.get());
  std::shared_ptr<corvane::EngineDataFrame> edf = get_or_create_engine_data_frame(photo);
  // Level 3 from the folder's thumbnail database when it is on; held while the chain is made.
  corvane::LodRef level = settings->thumbdb_enable.get() && photo->thumbnail_provider
                              ? photo->thumbnail_provider->get_thumbnail(photo, edf, token)
                              : engine->get_lod(edf, k_thumbnail_level, token);
  // Must come while `level` is still in scope: that variable is read nowhere else, but dropping it
  // would give up the hold on the level before the chain asks for it.
  std::vector<corvane::LodRef> chain = engine->get_lod_chain(edf, k_thumbnail_level, std::move(token));
  return EngineDataFrameHandle(std::move(edf), std::move(chain), k_thumbnail_level);
}

EditPrepareHandle Application::prepare_edit(const std::shared_ptr<photo::Edit> &edit, photo::Intent intent,
                                            uint8_t flags, Token token) {
  if (!token) token = edit->photo->get_semaphore_token(engine.get());
  const bool thumbnail = intent == photo::Intent::THUMBNAIL;
  EngineDataFrameHandle data =
      thumbnail ? get_thumbnail_data_frame(edit->photo, token) : get_engine_data_frame(edit->photo, token);
  // The data frame is shared by the photo's edits, and fetching it applied the first edit's
  // amplitude; this puts the given edit's own in its place before anything is prepared.
  apply_edit_denoiser_settings(edit.get(), data.edf.get());

  photo::Edit::IntentCache &cache = edit->intent_cache(intent);
  std::shared_ptr<corvane::EngineFrame> frame;
  {
    std::lock_guard<std::mutex> lock(cache.frame_mutex);
    frame = cache.frame.lock();
    if (!frame) {
      std::string name = fmt::format("{}[{}]", edit->photo->path.filename().string(), photo::intent_name(intent));
      // data.edf is copied here, not moved, because `data` still goes into the returned handle.
      frame = std::shared_ptr<corvane::EngineFrame>(
          engine->create_frame(std::shared_ptr(data.edf), thumbnail ? k_thumbnail_level : 0, std::move(name)));
      if (thumbnail) frame->gpu_cost = k_thumbnail_gpu_job_cost;
      // Set only on a new frame. One that is found keeps the adjustments it has, and render_edit
      // overwrites them after each preparation.
      frame->adjustments = edit->adjustments;
      frame->priority = photo::Edit::create_priority_indicator(edit, 0);
      cache.frame = frame;
    }
  }
  std::shared_ptr<corvane::pipeline::PipelinePrepareHandle> prepared =
      engine->prepare(frame, corvane::pipeline::PrepareFlags(flags), std::move(token));
  return EditPrepareHandle(std::move(data), std::move(prepared));
}

// Returns a handle before the picture exists: a small job waits for the EXIF data and colour info,
// then calls the engine, whose jobs become the producers of the handle's signals. Texture and
// geometry are in the handle from the start, but their contents come later.
EditRenderHandle Application::render_edit(const std::shared_ptr<photo::Edit> &edit,
                                          const std::shared_ptr<corvane::AdjustmentsModel> &adjustments,
                                          photo::Intent intent, bool restart, Token token) {
  corvane::jrs::JobSystem &js = engine->job_system;
  EditRenderHandle handle;
  handle.signal = make_signal<0>(js, "signal");
  // Without `restart` this reference stays empty and is handed on that way as a product, which is
  // why it is of the k_optional kind.
  if (restart) handle.restart_signal = make_signal<corvane::jrs::k_optional>(js, "restart_signal");
  handle.geometry = std::make_shared<corvane::RenderGeometry>();

  photo::Edit::IntentCache &cache = edit->intent_cache(intent);
  {
    // Renders of the same edit and intent share one texture while someone holds it; otherwise a
    // new one is made.
    std::lock_guard<std::mutex> lock(cache.texture_mutex);
    handle.texture = cache.texture.lock();
    if (!handle.texture) {
      handle.texture = corvane::gpu::make_gpu_shared<corvane::gpu::Texture>(js);
      cache.texture = handle.texture;
    }
  }
  if (!token) token = edit->photo->get_semaphore_token(engine.get());
  // Assigns only the base part of the handle, so the signals, texture and geometry set above
  // survive.
  static_cast<EditPrepareHandle &>(handle) = prepare_edit(edit, intent, k_render_prepare_flags, token);
  const std::shared_ptr<corvane::EngineFrame> frame = handle.pipeline_prepare_handle->frame;
  handle.frame_buffer = engine->get_frame_buffer(frame);
  photo::ExifRef exif = photo::Photo::get_exif_data(edit->photo, &js, engine->camera_metadata);
  frame->adjustments = adjustments;
  // Taken here, before the caller changes anything for its next request: the render works
  // on its own copy of the adjustments and of the frame's view.
  corvane::FrameView view = frame->view_for_render(*adjustments);

  std::shared_ptr<Job> job = js.create_job("wait for exif and ci");
  job->description = frame->name;
  job->kind = Job::CPU;
  job->cost = 0.0f;
  job->set_fixed_priority(0);
  // Order matters: dependencies, products, the lambda's parameters and the two type lists after it
  // must correspond one to one.
  job->set_dependencies(exif, handle.edf->color_info);
  job->set_products(handle.signal, handle.restart_signal);
  // The captured shared pointers keep the edit, texture and preparation alive until the job has
  // run; the engine is a raw pointer and must outlive the job.
  job->set_task(
      [engine = engine.get(), prepared = handle.pipeline_prepare_handle, intent, texture = handle.texture, edit,
       token, view = std::move(view), geometry = handle.geometry](
          const ExifValue &, const corvane::ds::ColorInfo &color_info, corvane::jrs::ResRef<Signal> &signal,
          corvane::jrs::ResRef<Signal, corvane::jrs::k_optional> &restart_signal) {
        corvane::AdjustmentsModel &m = *view.adjustments;
        // The EXIF argument itself is not read; depending on it makes the job wait for that data
        // before asking for the photo's orientation. The clamped value goes into the view's own
        // adjustments, not the edit's.
        m.orientation.value = m.orientation.clamped(edit->photo->get_orientation());
        // Only this copy is resolved to a size, for the geometry handed to the caller; the engine
        // gets `view` without that step.
        corvane::FrameView resolved = view;
        resolved.resolve_render_size(color_info.width, color_info.height);
        *geometry = resolved.geometry;
        // The render's jobs become the signals' producers.
        engine->render(prepared, texture, color_info, signal, intent != photo::Intent::FULL_RESOLUTION,
                       restart_signal, token, view);
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<ExifValue, corvane::ds::ColorInfo>, Uints<0, 0>>{},
      TypeSpec<Types<Signal, Signal>, Uints<0, corvane::jrs::k_optional>>{});
  job->launch(true);
  return handle;
}

}  // namespace pelmora
