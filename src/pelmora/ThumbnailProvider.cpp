/*
 * Serves a photo's thumbnail level from a database on disk and falls back to the engine when there
 * is no usable entry. get_thumbnail takes the frame's level slot, and only the caller that creates
 * it starts work: a load job on a hit, or the engine's job followed by a store job on a miss. A
 * load that fails turns into a miss inside its own job, so the level already handed out is still
 * filled. Pixels are planar in the engine and interleaved in the database, and the two copy
 * helpers convert between them. The database is opened on first use, and a failed attempt is not
 * repeated.
 */
#include "pelmora/ThumbnailProvider.h"

#include <utility>

#include "base/outside_text.h"
#include "corvane/engine.h"
#include "corvane/priority_indicator.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Photo.h"
#include "pipelines/layout_entry_points.h"
#include "pipelines/pipeline_error.h"

namespace pelmora {
namespace {

using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using LodValue = std::unique_ptr<corvane::EngineDataFrameLOD>;
using Status = Job::Status;

// The copies of the pipelines take nothing smaller than 8 x 4 pixels.
bool pipeline_copy_fits(int32_t w, int32_t h) { return w >= 8 && h >= 4; }

// An interleaved 3-channel image of `pixels` as the pipelines see it.
halide_buffer_t interleaved_view(uint16_t *pixels, int32_t w, int32_t h, halide_dimension_t (&dims)[3]) {
  // Each entry is minimum, extent, stride and flags, with strides in elements, not bytes. For w =
  // 100 the pixel x = 2, y = 1 starts at 2 * 3 + 1 * 300 = 306.
  dims[0] = {0, w, 3, 0};
  dims[1] = {0, h, 3 * w, 0};
  dims[2] = {0, 3, 1, 0};
  halide_buffer_t b{};
  b.host = reinterpret_cast<uint8_t *>(pixels);
  b.type = halide_type_t(halide_type_uint, 16, 1);
  b.dimensions = 3;
  // The buffer only points at the caller's array and pixels, so both must outlive the returned
  // view.
  b.dim = dims;
  return b;
}

// Fills out with w * h * 3 values, row by row with the three channels of a pixel side by side,
// whatever strides the planar level has.
corvane::Result<void> to_interleaved(const corvane::HalideBuffer<uint16_t, 3> &planar, std::vector<uint16_t> &out) {
  const int32_t w = planar.dim[0].extent, h = planar.dim[1].extent;
  if (planar.dim[2].extent != 3) return corvane::Error("thumbdb", "level without three channels");
  // A level made on the compute device holds its newest bytes there; the copy below runs on the host.
  auto &level = const_cast<corvane::HalideBuffer<uint16_t, 3> &>(planar);
  if (level.device_dirty())
    if (const int rc = level.copy_to_host(nullptr); rc != 0)
      return corvane::pipelines::pipeline_result(rc, "thumbdb", "level not copied to the host");
  out.resize(size_t(w) * size_t(h) * 3);
  if (pipeline_copy_fits(w, h)) {
    halide_dimension_t dims[3];
    halide_buffer_t view = interleaved_view(out.data(), w, h, dims);
    const int rc = corvane_copy_u16_3d_to_interleaved_cpu(const_cast<corvane::HalideBuffer<uint16_t, 3> &>(planar).raw(),
                                                          &view);
    return corvane::pipelines::pipeline_result(rc, "thumbdb", "copy to interleaved");
  }
  // Too small for the pipeline, so copied by hand into the same layout. In a 4 x 2 level, x = 1, y
  // = 1, c = 2 goes to (1 * 4 + 1) * 3 + 2 = 17 of 24 values. The source strides count elements as
  // well.
  const auto *src = reinterpret_cast<const uint16_t *>(planar.host);
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        out[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
            src[x * planar.dim[0].stride + y * planar.dim[1].stride + c * planar.dim[2].stride];
  return {};
}

// The reverse of to_interleaved. The caller must pass pixels of w * h * 3 values; planar gets a
// new shape and new host memory, and its strides are read only after that.
corvane::Result<void> from_interleaved(std::vector<uint16_t> &pixels, int32_t w, int32_t h,
                                       corvane::HalideBuffer<uint16_t, 3> &planar) {
  planar.reset({w, h, 3});
  planar.allocate_host();
  if (pipeline_copy_fits(w, h)) {
    halide_dimension_t dims[3];
    halide_buffer_t view = interleaved_view(pixels.data(), w, h, dims);
    const int rc = corvane_copy_u16_3d_from_interleaved_cpu(&view, planar.raw());
    return corvane::pipelines::pipeline_result(rc, "thumbdb", "copy from interleaved");
  }
  auto *dst = reinterpret_cast<uint16_t *>(planar.host);
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        dst[x * planar.dim[0].stride + y * planar.dim[1].stride + c * planar.dim[2].stride] =
            pixels[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
  return {};
}

}  // namespace

// Only keeps the arguments; the disk is first touched by ensure_open. A negative count becomes 0,
// because a plain conversion would turn -1 into 4294967295.
ThumbnailProvider::ThumbnailProvider(corvane::Engine *engine, const std::filesystem::path &folder, int photo_count,
                                     int thumbdb_semaphore)
    : m_engine(engine),
      m_folder(folder),
      m_photo_count(photo_count > 0 ? uint32_t(photo_count) : 0),
      m_semaphore(thumbdb_semaphore) {}

ThumbnailProvider::~ThumbnailProvider() = default;

// Opens the database at most once and tells whether there is one. The lock is held during the
// opening, so a second thread waits for the outcome instead of opening the file too.
bool ThumbnailProvider::ensure_open() {
  std::lock_guard<std::mutex> lock(m_open_mutex);
  if (m_open_tried) return m_db != nullptr;
  // Set before the attempt, so that a failure counts as tried and later calls return false without
  // going to the disk or logging again.
  m_open_tried = true;
  const std::filesystem::path file = m_folder / k_thumbnail_database_name;
  // A store job of this folder's last provider may still hold the file open: share it.
  corvane::Result<std::shared_ptr<ThumbnailDatabase>> db = ThumbnailDatabase::open_shared(file, m_photo_count);
  if (!db) {
    // A cache that cannot be had is no error: thumbnails are then made every time.
    log::thumbdb().warn("Thumbnail database {} disabled: {}", corvane::outside(file.string()),
                        corvane::outside(db.error().to_string()));
    return false;
  }
  m_db = std::move(db.value());
  log::thumbdb().info("Opened thumbnail database {} with {} entries{}.", corvane::outside(file.string()),
                      m_db->entry_count(), m_db->writable() ? "" : ", for reading only");
  return true;
}

// Asking is enough to open the database if nothing has done so yet.
bool ThumbnailProvider::disabled() { return !ensure_open(); }

// Unlike disabled, this does not open anything: the result is null before the first ensure_open as
// well as after a failed one. The provider keeps ownership.
ThumbnailDatabase *ThumbnailProvider::database() {
  std::lock_guard<std::mutex> lock(m_open_mutex);
  return m_db.get();
}

corvane::LodRef ThumbnailProvider::get_thumbnail(const std::shared_ptr<photo::Photo> &photo,
                                                 const std::shared_ptr<corvane::EngineDataFrame> &frame,
                                                 std::shared_ptr<corvane::jrs::SemaphoreToken> token) {
  auto [ref, op] = frame->lods[k_level].acquire(&m_engine->job_system, true);
  // Someone else created the level and has seen to its making, so this caller just shares it. The
  // explicit move is needed because a structured binding is not moved implicitly on return.
  if (op != corvane::jrs::AcquireOp::CREATED) return std::move(ref);
  if (!ensure_open()) {
    m_engine->create_lod_job(frame, ref, k_level, std::move(token));
    return std::move(ref);
  }
  // Only the metadata here, on the asking thread: the load job reads the content check.
  corvane::Result<ThumbnailKey> key = thumbnail_metadata_key_of(photo->path, k_producer_version);
  // m_db is read without the lock from here on: ensure_open has returned true, and no method here
  // assigns it again. A match on metadata is only a likely hit, as the load job still has to check
  // the content.
  if (key && m_db->contains(key.value())) {
    launch_load(photo, frame, ref, std::move(key.value()));
    return std::move(ref);
  }
  m_engine->create_lod_job(frame, ref, k_level, std::move(token));
  // Follows the engine's job because the store waits for the level that job makes. Without a key,
  // or with a database open for reading only, the level is made but not kept.
  if (key && m_db->writable()) launch_store(m_engine, m_db, m_semaphore, photo, frame, ref, std::move(key.value()));
  return std::move(ref);
}

// Fills the level from the database in a job of its own. The task captures the engine and the
// database instead of the provider, so it does not depend on the provider still being there.
void ThumbnailProvider::launch_load(const std::shared_ptr<photo::Photo> &photo,
                                    const std::shared_ptr<corvane::EngineDataFrame> &frame, const corvane::LodRef &lod,
                                    ThumbnailKey key) {
  corvane::jrs::JobSystem &js = m_engine->job_system;
  std::shared_ptr<Job> job = js.create_job("thumbdb load");
  job->description = frame->name;
  job->kind = Job::CPU;
  job->cost = 0.2f;
  job->set_priority_callback(photo::Photo::create_priority_indicator(photo, 0));
  // The flag lies inside the frame, and the task below holds the frame as long as it exists.
  job->set_pause_flag(&frame->paused, true);
  // A hit takes no semaphore slot: published entries never change, so loads run side by side;
  // only stores take "semaphore thumbdb".
  job->set_products(lod);
  // The task holds the photo weakly: a job must not keep its photo alive. Nor does it hold the
  // photo's token, which would keep a "semaphore photos" slot taken while it waits.
  job->set_task(
      [engine = m_engine, db = m_db, semaphore = m_semaphore, weak_photo = std::weak_ptr<photo::Photo>(photo), frame,
       file = photo->path, key = std::move(key)](corvane::LodRef &out) -> Status {
        // A copy, as the captured key is constant in the task. The original without the content
        // check is still needed for the log lines and for a new store.
        ThumbnailKey checked = key;
        // From here each step runs only if the one before it succeeded and otherwise passes its
        // error on, so the single test of copied covers the content check, the load, the colour
        // information and the pixels.
        corvane::Result<void> content = read_content_check(file, checked);
        corvane::Result<StoredThumbnail> stored =
            content ? db->load(checked) : corvane::Result<StoredThumbnail>(content.error());
        corvane::Result<corvane::ds::ColorInfo> info =
            stored ? load_color_info(stored.value().color_info) : corvane::Result<corvane::ds::ColorInfo>(stored.error());
        auto level = std::make_unique<corvane::EngineDataFrameLOD>();
        corvane::Result<void> copied = info ? from_interleaved(stored.value().pixels, stored.value().width,
                                                               stored.value().height, level->image)
                                            : corvane::Result<void>(info.error());
        if (!copied) {
          // A stale or damaged entry is a miss: the engine makes the level, which this job hands on.
          log::thumbdb().log(copied.error().code == k_thumbnail_stale ? spdlog::level::info : spdlog::level::warn,
                             "Thumbnail of {} not loaded: {}", corvane::outside(key.name),
                             corvane::outside(copied.error().to_string()));
          // The photo may be gone by now. The level is then still made, with a fresh token from
          // the engine's photo semaphore, but it is not stored.
          std::shared_ptr<photo::Photo> p = weak_photo.lock();
          // The engine's job takes over this job's product, which is why the task may return
          // SUCCESS without setting a value.
          engine->create_lod_job(frame, out, k_level,
                                 p ? p->get_semaphore_token(engine)
                                   : engine->job_system.make_semaphore_token(uint8_t(engine->photo_semaphore)));
          if (p && db->writable()) launch_store(engine, db, semaphore, p, frame, out, key);
          return Status::SUCCESS;
        }
        // The colour information belongs to the frame and not to this level, so another job may
        // have created it already; only its creator sets the value.
        auto [color, op] = frame->color_info_slot.acquire(&engine->job_system, true);
        if (op == corvane::jrs::AcquireOp::CREATED) color.set_value(info.value());
        level->level = int32_t(k_level);
        level->scale = stored.value().scale;
        out.set_value(std::move(level));
        return Status::SUCCESS;
      },
      TypeSpec<Types<>, Uints<>>{}, TypeSpec<Types<LodValue>, Uints<0>>{});
  job->launch(true);
}

// Needs no provider, since the load job also calls it, possibly after the provider is gone; hence
// the engine, the database and the semaphore come as arguments.
void ThumbnailProvider::launch_store(corvane::Engine *engine, const std::shared_ptr<ThumbnailDatabase> &db,
                                     int semaphore, const std::shared_ptr<photo::Photo> &photo,
                                     const std::shared_ptr<corvane::EngineDataFrame> &frame, const corvane::LodRef &lod,
                                     ThumbnailKey key) {
  corvane::jrs::JobSystem &js = engine->job_system;
  corvane::jrs::ResRef<int64_t> offset;
  {
    // The photo keeps the offset, so that the store job is wanted until it has run.
    std::lock_guard<std::mutex> lock(photo->mutex);
    auto [ref, op] = photo->thumbdb_entry_offset_slot.acquire(&js, true);
    photo->thumbdb_entry_offset = ref;
    // The offset exists already, so an earlier request has taken on the store. This keeps two
    // requests for one photo from writing the same thumbnail twice.
    if (op != corvane::jrs::AcquireOp::CREATED) return;
    offset = std::move(ref);
  }
  std::shared_ptr<Job> job = js.create_job("thumbdb store");
  job->description = frame->name;
  job->kind = Job::CPU;
  job->cost = 0.2f;
  job->set_priority_callback(photo::Photo::create_priority_indicator(photo, 0));
  // Stores go through this semaphore, whereas loads do not take it.
  job->semaphore_token = js.make_semaphore_token(uint8_t(semaphore));
  // Both are required, so the task gets plain values and runs only once the level and its colour
  // information are there.
  job->set_dependencies(lod, frame->color_info);
  job->set_products(offset);
  job->set_task(
      [db, file = photo->path, key = std::move(key)](const LodValue &level, const corvane::ds::ColorInfo &info,
                                                     corvane::jrs::ResRef<int64_t> &out) -> Status {
        // Stored under the key the photo has now, content check included. A photo whose size
        // or time changed since it was asked for may have given either version's level.
        corvane::Result<ThumbnailKey> now = thumbnail_key_of(file, key.producer_version);
        // If the size was 5000000 bytes when asked for and is 5000400 now, the level cannot be
        // matched to either version, so the stale error stops the steps below and nothing is
        // stored.
        if (now && (now.value().source_size != key.source_size || now.value().source_mtime != key.source_mtime))
          now = corvane::Error("thumbdb", "the photo changed while its thumbnail was made", k_thumbnail_stale);
        StoredThumbnail t;
        t.width = level->image.dim[0].extent;
        t.height = level->image.dim[1].extent;
        t.scale = level->scale;
        t.color_info = store_color_info(info);
        // Copying and storing pass an earlier error along, so the one test of stored covers the
        // key, the copy and the write.
        corvane::Result<void> copied = now ? to_interleaved(level->image, t.pixels) : corvane::Result<void>(now.error());
        corvane::Result<uint64_t> stored = copied ? db->store(now.value(), t) : corvane::Result<uint64_t>(copied.error());
        if (!stored) {
          // A photo that changed is no fault: its next request stores it.
          log::thumbdb().log(stored.error().code == k_thumbnail_stale ? spdlog::level::info : spdlog::level::warn,
                             "Thumbnail of {} not stored: {}", corvane::outside(key.name),
                             corvane::outside(stored.error().to_string()));
          out.set_failed(stored.error());
          return Status::FAILED;
        }
        // The database returns the entry's offset unsigned, while the photo's slot holds it as a
        // signed number.
        out.set_value(int64_t(stored.value()));
        return Status::SUCCESS;
      },
      TypeSpec<Types<LodValue, corvane::ds::ColorInfo>, Uints<0, 0>>{}, TypeSpec<Types<int64_t>, Uints<0>>{});
  job->launch(true);
}

// Uses the database only if it is enabled and the photo has a provider. Otherwise the engine makes
// the same level, so callers need not know which way was taken.
corvane::LodRef get_thumbnail_level(corvane::Engine *engine, bool thumbdb_enable,
                                    const std::shared_ptr<photo::Photo> &photo,
                                    const std::shared_ptr<corvane::EngineDataFrame> &frame,
                                    std::shared_ptr<corvane::jrs::SemaphoreToken> token) {
  if (thumbdb_enable && photo->thumbnail_provider)
    return photo->thumbnail_provider->get_thumbnail(photo, frame, std::move(token));
  return engine->get_lod(frame, ThumbnailProvider::k_level, std::move(token));
}

}  // namespace pelmora
