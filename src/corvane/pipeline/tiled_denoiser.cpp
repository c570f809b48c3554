/*
 * Splits the denoising of a photo into tile jobs over up to three levels of detail, where each
 * level is guided by the next coarser one. Asking for a denoised tile declares its job and,
 * recursively, the filter selection jobs around it and the denoise jobs of the coarser tiles they
 * read. The slots of a level's images and tile signals decide who creates: the caller that gets
 * CREATED makes the image or declares the job, and later callers share the result. An image has to
 * be claimed before its tile signals, because a new image renews them. Finishing jobs count tiles
 * and drop the holds that keep level images alive.
 */
#include "corvane/pipeline/tiled_denoiser.h"

#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "base/log.h"
#include "corvane/compute/DeviceRegionCopy.h"
#include "corvane/compute/Halide_GPU_Selector.h"

namespace corvane::pipeline {

namespace {

using jrs::AcquireOp;
using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;
using Status = jrs::Job::Status;

// Indexed by 2 * lod for filter numbers and 2 * lod + 1 for denoised pixels, so level 1 uses
// entries 2 and 3. The order of the pairs must match DenoiserLevel::init.
constexpr const char *k_slot_names[2 * (k_max_tiled_levels + 1)] = {
    "buffer_denoise_filter_index [LOD 0]", "buffer_denoised [LOD 0]", "buffer_denoise_filter_index [LOD 1]",
    "buffer_denoised [LOD 1]",             "buffer_denoise_filter_index [LOD 2]", "buffer_denoised [LOD 2]",
    "buffer_denoise_filter_index [LOD 3]", "buffer_denoised [LOD 3]"};

// Descriptions of resources are borrowed by their control blocks, which may
// outlive the denoiser: keep one copy of each text for the process.
const char *interned(const char *text) {
  // A std::set never moves its elements, so the returned pointer stays valid while other texts are
  // added. Equal texts share one entry, and null is stored as the empty text.
  static std::mutex mutex;
  static std::set<std::string> texts;
  std::lock_guard lock(mutex);
  return texts.emplace(text != nullptr ? text : "").first->c_str();
}

// The number of dimensions of an image type at compile time. Only HalideBuffer has a definition,
// so any other type fails to compile.
template <typename Image>
struct Dimensions;
template <typename T, int N>
struct Dimensions<HalideBuffer<T, N>> {
  static constexpr int value = N;
};

// An image of the level's size in device memory when a GPU API is chosen, else on the host.
template <typename Image>
Image make_level_image(const std::array<int32_t, Dimensions<Image>::value> &extents) {
  Image image(extents);
  const halide_device_interface_t *device = selected_compute_api_device_interface();
  if (device != nullptr) {
    const int rc = image.device_malloc(device, false, nullptr);
    CV_ASSERT(rc == 0, "Device allocation of a level image failed.");
  } else {
    image.allocate_host();
  }
  return image;
}

// Claims the slot's resource; a found one is waited for until its creator made it READY.
template <typename Image, typename Renew>
jrs::ResRef<Image> acquire_level_image(TiledMultiscaleDenoiser &tmd, jrs::ResSlot<Image> &slot, AcquireOp &op,
                                       Renew &&create) {
  // The caller that gets CREATED must set the value inside create, because callers that find the
  // resource spin until it is READY.
  auto [ref, outcome] = slot.acquire(tmd.job_system, true);
  op = outcome;
  if (outcome == AcquireOp::CREATED) {
    create(ref);
  } else {
    while (ref.state() != jrs::ResourceState::READY) std::this_thread::yield();
  }
  // A structured binding is not moved implicitly on return, so without std::move the reference
  // would be copied.
  return std::move(ref);
}

// Maps the tile to the coarser level by halving its rectangle; the margin of tiles_around also
// absorbs the truncation. A tile with x = 250 and w = 250 becomes 125 and 125, so coarser pixels
// 120 to 255 choose the tiles.
TileRange half_resolution_around(const TileGrid<ImageTileData> &coarser, const ImageTileData &tile) {
  return tiles_around(coarser, tile.x / 2, tile.w / 2, tile.y / 2, tile.h / 2);
}

// Both ends are inclusive, so a default TileRange, whose last row is -1, visits nothing.
template <typename Fn>
void for_each_tile(const TileRange &r, Fn &&fn) {
  for (int32_t row = r.row0; row <= r.row1; ++row)
    for (int32_t col = r.col0; col <= r.col1; ++col) fn(col, row);
}

// fetch_add returns the count before the addition, so exactly one job sees the total and drops the
// holds. Jobs still waiting keep their own references to the images they read. Only successful
// tiles are counted: after a failed one the level's total is not reached, and the holds stay until
// a later call replaces them or the level goes away.
void count_finished(TiledMultiscaleDenoiser &tmd, int lod, bool denoised) {
  DenoiserLevel &level = tmd.levels[size_t(lod)];
  const int32_t tiles = int32_t(level.grid.tile_count());
  std::atomic<int32_t> &done = denoised ? level.denoised_tiles_done : level.filter_index_tiles_done;
  if (done.fetch_add(1, std::memory_order_acq_rel) + 1 != tiles) return;
  if (denoised) level.release_filter_index_hold();
  if (lod + 1 < tmd.num_levels) tmd.levels[size_t(lod) + 1].release_denoised_hold();
}

// The guide of level lod: the coarser denoised image, or the plain coarser level.
const DenoisedImage &guide_of(const jrs::ResRef<DenoisedImage> &denoised_guide, const LodValue &coarser) {
  // The coarsest tiled level has no denoised guide, so it falls back to the undenoised level below
  // it. That is why the span of levels must reach num_levels.
  if (denoised_guide) return *denoised_guide.get().value();
  return coarser->image;
}

}  // namespace

// ---- TileBufferView ----

template <typename Image>
TileBufferView<Image>::TileBufferView(Image &parent_, const ImageTileData &tile) : parent(&parent_) {
  constexpr int N = Dimensions<Image>::value;
  // An alignment above 1 means that a crop cannot start at an arbitrary pixel, so the tile gets
  // its own memory and flush must copy it back.
  const bool own_memory = compute_api_crop_alignment(selected_compute_api()) > 1;
  if (own_memory) {
    std::array<int32_t, N> extents{};
    extents[0] = tile.w;
    extents[1] = tile.h;
    if constexpr (N == 3) extents[2] = parent_.dim[2].extent;
    buffer.reset(extents);
    // The minimums are the tile's position in the level, so a kernel uses level coordinates
    // whether it writes to a separate buffer or to a crop.
    buffer.dim[0].min = tile.x;
    buffer.dim[1].min = tile.y;
    const int rc = buffer.allocate(parent_, false);
    CV_ASSERT(rc == 0, "Tile buffer allocation failed.");
    separate = true;
  } else {
    std::array<typename Image::Range, N> region{};
    region[0] = {tile.x, tile.w};
    region[1] = {tile.y, tile.h};
    if constexpr (N == 3) region[2] = {parent_.dim[2].min, parent_.dim[2].extent};
    buffer = parent_.cropped(region);
  }
}

template <typename Image>
int TileBufferView<Image>::flush() {
  // A crop shares the parent's memory, so its pixels are already in place and 0 reports success.
  if (!separate || parent == nullptr) return 0;
  return copy_into_region(buffer, *parent);
}

// The members are defined in this source file, so every image type used elsewhere needs an
// instantiation here.
template class TileBufferView<FilterIndexImage>;
template class TileBufferView<DenoisedImage>;

// ---- DenoiserLevel ----

void DenoiserLevel::init(int lod_, int32_t w, int32_t h, float noise, const char *description) {
  lod = lod_;
  noise_amplitude = noise;
  filter_index_buffer.setup(k_slot_names[2 * lod_], description);
  denoised_buffer.setup(k_slot_names[2 * lod_ + 1], description);
  release_filter_index_hold();
  release_denoised_hold();
  // Rounds the tile count up for a limit of 256 pixels, then spreads the size evenly to avoid a
  // thin last tile. A width of 1000 gives 4 columns of 250; a width of 257 gives tiles of 129 and
  // 128 rather than 256 and 1. Both sizes must be at least 1, as the counts are divisors.
  const int32_t nx0 = (w + 255) / 256, ny0 = (h + 255) / 256;
  const uint16_t tw = uint16_t((w + nx0 - 1) / nx0), th = uint16_t((h + ny0 - 1) / ny0);
  grid.init(lod_, w, h, tw, th);
}

void DenoiserLevel::release_filter_index_hold() {
  // Declared before the lock, so it is destroyed after the unlock. If this was the last reference,
  // the image is released without holding hold_mutex.
  jrs::ResRef<FilterIndexImage> dropped;
  std::lock_guard lock(hold_mutex);
  std::swap(dropped, filter_index_hold);
}

void DenoiserLevel::release_denoised_hold() {
  jrs::ResRef<DenoisedImage> dropped;
  std::lock_guard lock(hold_mutex);
  std::swap(dropped, denoised_hold);
}

DenoiserLevel::~DenoiserLevel() {
  release_denoised_hold();
  release_filter_index_hold();
  filter_index_buffer.release();
  denoised_buffer.release();
}

// ---- TiledMultiscaleDenoiser ----

TiledMultiscaleDenoiser::~TiledMultiscaleDenoiser() {
  // Tile tasks capture a shared_ptr to the denoiser, so this runs only when no task refers to it
  // any more.
  log::denoise().debug("Destroy TiledMultiscaleDenoiser: {}", fmt::ptr(this));
  for (size_t l = levels.size(); l-- > 0;) {
    levels[l].release_denoised_hold();
    levels[l].release_filter_index_hold();
  }
}

void TiledMultiscaleDenoiser::setup(Engine *engine_, jrs::JobSystem *job_system_,
                                    std::shared_ptr<BLADE::BLADE_Multiscale_FilterBank_Array> banks, int32_t width_,
                                    int32_t height_, float noise_amplitude, const char *description) {
  description = interned(description);
  engine = engine_;
  width = width_;
  height = height_;
  base_noise_amplitude = noise_amplitude;
  job_system = job_system_;
  filter_banks = std::move(banks);
  retired.store(false, std::memory_order_release);

  const size_t K = filter_banks ? filter_banks->banks.size() : 0;
  int levels_wanted = 0;
  // A single bank with training noise 0 serves every level, and the level count follows from the
  // noise, which halves per level until it is no longer above final_lod_noise_level. With noise 8
  // and a final level of 3 it goes 4, then 2, which gives 3 levels. A single bank with other
  // training noise gives one level; several banks give one level each, up to the limit; no banks
  // give none.
  if (K == 1) {
    m_sfb = filter_banks->banks[0].training_noise == 0.0f;
    levels_wanted = 1;
    if (m_sfb && noise_amplitude > filter_banks->final_lod_noise_level) {
      float n = noise_amplitude;
      int L = 1;
      do {
        n *= 0.5f;
        ++L;
      } while (n > filter_banks->final_lod_noise_level && L < k_max_tiled_levels);
      levels_wanted = std::min(L, k_max_tiled_levels);
    }
  } else {
    m_sfb = false;
    levels_wanted = int(std::min<size_t>(K, k_max_tiled_levels));
  }
  // Every level and its guide (the next coarser level) need 2 x 2 pixels for the gradient.
  while (levels_wanted > 0 && ((width >> levels_wanted) < 2 || (height >> levels_wanted) < 2)) --levels_wanted;
  // The loop above tests the size of the guide, which is level num_levels. At a width of 10 with 3
  // levels wanted, 10 >> 3 is 1, so the count drops to 2, where 10 >> 2 is 2 and passes if the
  // height does too.
  num_levels = uint16_t(levels_wanted);

  log::pipeline().debug("[msd={}] Setting multiscale denoiser filter bank (sfb={}, nlfl={}, levels in tiled mode={}).",
                        fmt::ptr(this), m_sfb, filter_banks ? filter_banks->final_lod_noise_level : 0.0f, num_levels);
  for (int l = 0; l < num_levels; ++l) {
    log::pipeline().debug(" > create_tiled_multiscale_denoiser: init lod{} .init()", l);
    // Sizes are truncated when halved, and the noise halves with them: an amplitude of 8 becomes
    // 8, 4 and 2 on levels 0 to 2.
    levels[size_t(l)].init(l, width >> l, height >> l, base_noise_amplitude / float(1 << l), description);
  }
}

const BLADE::BLADE_FilterBank &TiledMultiscaleDenoiser::bank(int lod) const {
  // In single bank mode the level's noise_amplitude, passed to the filter selection, is what tells
  // the levels apart. Otherwise at() throws for a level without a bank.
  if (m_sfb) return filter_banks->banks[0];
  return filter_banks->banks.at(size_t(lod));
}

jrs::ResRef<DenoisedImage> TiledMultiscaleDenoiser::level_result(int lod, AcquireOp &op) {
  if (is_retired()) {
    op = k_acquire_retired;
    return {};
  }
  DenoiserLevel &level = levels[size_t(lod)];
  jrs::ResRef<DenoisedImage> ref = acquire_level_image(*this, level.denoised_buffer, op, [&](auto &r) {
    const int32_t w = level.grid.w, h = level.grid.h;
    DenoisedImage image = make_level_image<DenoisedImage>({w, h, 3});
    // A new image: every tile is computed again when asked for.
    for (size_t i = 0; i < level.grid.tile_count(); ++i) level.grid.tiles[i].denoised_signal.renew_control_block();
    // The signals and the counter are reset before set_value, because other callers wait for READY
    // and then claim tiles at once.
    level.denoised_tiles_done.store(0, std::memory_order_release);
    r.set_value(std::move(image));
  });
  // Every call renews the hold, even for an image it found, so a hold dropped by finishing tiles
  // comes back. The previous reference dies after the lock is released.
  jrs::ResRef<DenoisedImage> previous;
  {
    std::lock_guard lock(level.hold_mutex);
    previous = std::exchange(level.denoised_hold, ref);
  }
  return ref;
}

jrs::ResRef<FilterIndexImage> TiledMultiscaleDenoiser::level_filter_index(int lod, AcquireOp &op) {
  if (is_retired()) {
    op = k_acquire_retired;
    return {};
  }
  DenoiserLevel &level = levels[size_t(lod)];
  jrs::ResRef<FilterIndexImage> ref = acquire_level_image(*this, level.filter_index_buffer, op, [&](auto &r) {
    FilterIndexImage image = make_level_image<FilterIndexImage>({level.grid.w, level.grid.h});
    // Only the filter index signals belong to this image; the denoised signals are renewed with
    // the denoised image.
    for (size_t i = 0; i < level.grid.tile_count(); ++i) level.grid.tiles[i].filter_index_signal.renew_control_block();
    level.filter_index_tiles_done.store(0, std::memory_order_release);
    r.set_value(std::move(image));
  });
  jrs::ResRef<FilterIndexImage> previous;
  {
    std::lock_guard lock(level.hold_mutex);
    previous = std::exchange(level.filter_index_hold, ref);
  }
  return ref;
}

// ---- Tile jobs ----

namespace {

std::shared_ptr<jrs::Job> create_tile_job(TiledMultiscaleDenoiser &tmd, const char *name, const ImageTileData &tile) {
  std::shared_ptr<jrs::Job> job = tmd.job_system->create_job(name);
  // Reads row;column@level, so column 3 of row 1 on level 2 is "1;3@2". The failure messages use
  // the same form.
  job->description = fmt::format("{};{}@{}", tile.row, tile.col, tile.lod);
  return job;
}

// Comes last, once dependencies, products and task are set, since launching hands the job to the
// job system.
void launch_tile_job(const std::shared_ptr<jrs::Job> &job) {
  job->kind = jrs::Job::HALIDE;
  job->cost = 0.1f;
  job->set_fixed_priority(100);
  job->launch(true);
}

// The denoised image of the coarser level, held by the job that reads it as its guide.
jrs::ResRef<DenoisedImage> coarser_result(TiledMultiscaleDenoiser &tmd, int lod, const char *what) {
  // The caller has just declared the guide's tiles, so the image must be found here. One created
  // now would have renewed signals and no jobs to fill it.
  AcquireOp op = AcquireOp::LOCKED;
  jrs::ResRef<DenoisedImage> g = tmd.level_result(lod + 1, op);
  CV_ASSERT(op == AcquireOp::LOCKED, what);
  return g;
}

}  // namespace

jrs::ResRef<jrs::Signal> tile__compute_filter_index(const std::shared_ptr<TiledMultiscaleDenoiser> &tmd, int lod,
                                                    int tx, int ty, const LodSpan &lods) {
  if (tmd->is_retired()) return {};
  DenoiserLevel &level = tmd->levels[size_t(lod)];
  ImageTileData &tile = level.grid.at(tx, ty);
  // The level image first: creating it renews every tile's signal, the one
  // about to be claimed included.
  AcquireOp image_op = AcquireOp::LOCKED;
  jrs::ResRef<FilterIndexImage> fi = tmd->level_filter_index(lod, image_op);
  if (!fi) return {};
  auto [signal, op] = tile.filter_index_signal.acquire(tmd->job_system, true);
  // Any outcome but CREATED means the tile's job is already declared, so neighbours that need the
  // same tile share it and the recursion stops here.
  if (op != AcquireOp::CREATED) return std::move(signal);

  std::shared_ptr<jrs::Job> job = create_tile_job(*tmd, "filter index", tile);
  jrs::ResRef<DenoisedImage> guide;
  const bool guided = lod + 1 < tmd->num_levels;
  if (guided) {
    for_each_tile(half_resolution_around(tmd->levels[size_t(lod) + 1].grid, tile), [&](int32_t c, int32_t r) {
      jrs::ResRef<jrs::Signal> s = tile__compute_denoised(tmd, lod + 1, c, r, lods);
      if (s) job->add_dependency(s);
    });
    guide = coarser_result(*tmd, lod, "Denoised buffer Must be locked");
    if (guide) job->add_dependency(guide);
  }
  job->set_dependencies(lods[size_t(lod)], lods[size_t(lod) + 1], fi);
  job->set_products(signal);
  // The captured denoiser owns the grid, which keeps the raw tile pointer valid, and the captured
  // guide keeps the coarser image alive until the task is gone.
  job->set_task(
      [tmd, lod, tile = &tile, guide](const LodValue &base, const LodValue &coarser, const FilterIndexImage &out,
                                      jrs::ResRef<jrs::Signal> &product) -> Status {
        // Tested again here because the denoiser may be retired between declaring and running the
        // job.
        if (tmd->is_retired()) return Status::CANCELLED;
        const BLADE::BLADE_FilterBank &bank = tmd->bank(lod);
        // Dependencies arrive as const, although this one is the output. Jobs of a level can share
        // it because each view covers only its own tile.
        TileBufferView<FilterIndexImage> view(const_cast<FilterIndexImage &>(out), *tile);
        const int rc = bank.multiscale_filter_selection(
            const_cast<DenoisedImage &>(base->image).raw(), const_cast<DenoisedImage &>(guide_of(guide, coarser)).raw(),
            tmd->levels[size_t(lod)].noise_amplitude, view.buffer.raw());
        const int flushed = rc == 0 ? view.flush() : 0;
        if (rc != 0 || flushed != 0) {
          product.set_failed(Error("denoise", fmt::format("filter selection of tile {};{}@{}", tile->row, tile->col, lod),
                                   rc != 0 ? rc : flushed, "halide pipeline error"));
          return Status::FAILED;
        }
        product.set_ready();
        count_finished(*tmd, lod, false);
        return Status::SUCCESS;
      },
      jrs::TypeSpec<Types<LodValue, LodValue, FilterIndexImage>, Uints<0, 0, 0>>{},
      jrs::TypeSpec<Types<jrs::Signal>, Uints<0>>{});
  launch_tile_job(job);
  return std::move(signal);
}

jrs::ResRef<jrs::Signal> tile__compute_denoised(const std::shared_ptr<TiledMultiscaleDenoiser> &tmd, int lod, int tx,
                                                int ty, const LodSpan &lods, jrs::ResRef<DenoisedImage> *level_image) {
  if (tmd->is_retired()) return {};
  DenoiserLevel &level = tmd->levels[size_t(lod)];
  ImageTileData &tile = level.grid.at(tx, ty);
  AcquireOp image_op = AcquireOp::LOCKED;
  jrs::ResRef<DenoisedImage> d = tmd->level_result(lod, image_op);
  if (!d) return {};
  // Held while d is: the tile signals are renewed only when a new level image is made.
  if (level_image) *level_image = d;
  // The caller's level_image is filled before this, so it also receives the image when the tile
  // was declared earlier.
  auto [signal, op] = tile.denoised_signal.acquire(tmd->job_system, true);
  if (op != AcquireOp::CREATED) return std::move(signal);

  std::shared_ptr<jrs::Job> job = create_tile_job(*tmd, "denoise", tile);
  // Inference depends on filter numbers beyond the tile's edge. On a level 1000 wide with tiles of
  // 250, the tile at x = 250 reaches pixels 245 to 505 and so waits for columns 0 to 2.
  for_each_tile(tiles_around(level.grid, tile.x, tile.w, tile.y, tile.h), [&](int32_t c, int32_t r) {
    jrs::ResRef<jrs::Signal> s = tile__compute_filter_index(tmd, lod, c, r, lods);
    if (s) job->add_dependency(s);
  });
  jrs::ResRef<DenoisedImage> guide;
  if (lod + 1 < tmd->num_levels) {
    for_each_tile(half_resolution_around(tmd->levels[size_t(lod) + 1].grid, tile), [&](int32_t c, int32_t r) {
      jrs::ResRef<jrs::Signal> s = tile__compute_denoised(tmd, lod + 1, c, r, lods);
      if (s) job->add_dependency(s);
    });
    // The job holds its guide: nothing else need keep the coarser image alive.
    guide = coarser_result(*tmd, lod, "Denoised buffer Must be locked");
    if (guide) job->add_dependency(guide);
  }
  AcquireOp fi_op = AcquireOp::LOCKED;
  jrs::ResRef<FilterIndexImage> f = tmd->level_filter_index(lod, fi_op);
  // Declaring the filter index tiles has already made this image, so creating it here would mean
  // that no job fills it. An empty reference comes from a denoiser retired meanwhile, and the task
  // then ends as CANCELLED.
  CV_ASSERT(fi_op == AcquireOp::LOCKED || !f, "FilterIndex buffer Must be locked");
  if (f) job->add_dependency(f);
  job->set_dependencies(lods[size_t(lod)], lods[size_t(lod) + 1], d);
  job->set_products(signal);
  job->set_task(
      [tmd, lod, tile = &tile, guide, f](const LodValue &base, const LodValue &coarser, const DenoisedImage &out,
                                         jrs::ResRef<jrs::Signal> &product) -> Status {
        if (tmd->is_retired() || !f) return Status::CANCELLED;
        const BLADE::BLADE_FilterBank &bank = tmd->bank(lod);
        TileBufferView<DenoisedImage> view(const_cast<DenoisedImage &>(out), *tile);
        const int rc = bank.multiscale_inference(const_cast<DenoisedImage &>(base->image).raw(),
                                                 const_cast<DenoisedImage &>(guide_of(guide, coarser)).raw(),
                                                 const_cast<FilterIndexImage &>(*f.get().value()).raw(), view.buffer.raw());
        const int flushed = rc == 0 ? view.flush() : 0;
        if (rc != 0 || flushed != 0) {
          product.set_failed(Error("denoise", fmt::format("inference of tile {};{}@{}", tile->row, tile->col, lod),
                                   rc != 0 ? rc : flushed, "halide pipeline error"));
          return Status::FAILED;
        }
        product.set_ready();
        count_finished(*tmd, lod, true);
        return Status::SUCCESS;
      },
      jrs::TypeSpec<Types<LodValue, LodValue, DenoisedImage>, Uints<0, 0, 0>>{},
      jrs::TypeSpec<Types<jrs::Signal>, Uints<0>>{});
  launch_tile_job(job);
  return std::move(signal);
}

}  // namespace corvane::pipeline
