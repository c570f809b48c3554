/*
 * Turns one edit of a photo into draw calls, with small helpers for the sizes and colour rules it
 * follows. The job first lets go of finished denoiser results and takes a version number of the
 * source under the photo's `render_mutex`; after that it fills the parameters, allocates the
 * target and blur textures and hands them to the effects renderer without the lock. `last_target`
 * and `last_drawn_sequence` link one render to the next: they are written only after a successful
 * draw, and a later job reads them to decide whether it still has to draw.
 */
#include "corvane/pipeline/render_job.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <Eigen/LU>

#include "corvane/adjustments/RenderParameters.h"
#include "corvane/color/ColorInfo.h"
#include "corvane/color/Constants.h"
#include "corvane/common/assert.h"
#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/engine.h"
#include "corvane/gpu/EffectsRenderer.h"
#include "corvane/pipeline/source_upload.h"

namespace corvane::pipeline {

namespace {

using Status = jrs::Job::Status;

// The error goes into the signal as well as the status, so that whoever depends on `done` gets the
// reason.
Status fail(jrs::ResRef<jrs::Signal> &done, Error e) {
  done.set_failed(std::move(e));
  return Status::FAILED;
}

// Allocates a pair of blur textures at the allocation size; the renderer blurs only `region`.
void size_blur_pair(std::array<gpu::Texture, 2> &pair, const BlurTextureSize &size,
                    bgfx::TextureFormat::Enum format, uint64_t flags) {
  for (gpu::Texture &t : pair) {
    t.allocate_2d(size.alloc_width, size.alloc_height, false, format, flags);
    // The allocation does not depend on the zoom, so zooming within one level changes this region
    // and not the texture size.
    t.region = {0, 0, size.used_width, size.used_height};
  }
}

}  // namespace

std::optional<bgfx::TextureFormat::Enum> target_format_for_bit_depth(int32_t bits) {
  switch (bits) {
    case 8: return bgfx::TextureFormat::RGBA8;
    case 10: return bgfx::TextureFormat::RGB10A2;
    case 16: return bgfx::TextureFormat::RGBA16;
    default: return std::nullopt;
  }
}

// Levels 0 to 3 get one halving more than the level itself, the others get just their own: level 0
// gives 1, level 3 gives 4, level 4 also gives 4 and level 5 gives 5.
int32_t blur_texture_shift(int32_t data_frame_lod_level) {
  return data_frame_lod_level < 4 ? data_frame_lod_level + 1 : data_frame_lod_level;
}

// For 6000x4000, shift 2, radius 8 and zoom 0.5 the factor is min(2/8, 1) * 0.5 = 0.125: the
// allocation is 1500x1000 and the used part 750x500. A radius of 2 or less leaves the zoom as the
// whole factor.
BlurTextureSize blur_texture_size(int32_t full_width, int32_t full_height, int32_t shift, float radius, double zoom) {
  const float f = float(std::min(2.0f / radius, 1.0f) * zoom);
  BlurTextureSize s;
  // At least one texel: a tiny image still gets a texture the layer accepts.
  s.alloc_width = std::max(full_width >> shift, 1);
  s.alloc_height = std::max(full_height >> shift, 1);
  // The used part is computed from the full size, not from the shifted one, so it can come out
  // larger than the texture: 6000 wide at factor 1 and shift 1 asks for 6000 texels and is cut to
  // 3000.
  s.used_width = std::min(s.alloc_width, int32_t(float(full_width) * f));
  s.used_height = std::min(s.alloc_height, int32_t(float(full_height) * f));
  return s;
}

Eigen::Vector4f raw_lum_coef(const CameraToXYZMatrix &m) {
  const int64_t n = std::min<int64_t>(m.cols(), 4);
  Eigen::Vector4f c = Eigen::Vector4f::Zero();
  // A matrix without columns counts as small too; the loops then do nothing and the result is all
  // zeros, with no division by n.
  bool small = n == 0;
  for (int64_t i = 0; i < n; ++i) {
    c[i] = m(1, i);
    // One weak channel discards the whole row: 0.3, 0.8, 0.04 gives the fallback for three
    // channels, as does a negative value. Other channel counts share the weight evenly, so four
    // channels get 0.25 each.
    small = small || c[i] <= 0.05f;
  }
  if (!small) return c;
  c.setZero();
  if (n == 3) return {0.2f, 0.7f, 0.1f, 0.0f};
  for (int64_t i = 0; i < n; ++i) c[i] = 1.0f / float(n);
  return c;
}

// The caller holds `render_mutex`. Both ends of the range are clamped to the level slots, so
// `first` 1 and a count of 3 look at levels 1 and 2.
void release_complete_level_results(EngineFrame &frame, SharedFastPipelineFrameState &shared, int32_t first,
                                    int32_t denoising_lod_count) {
  const int32_t last = std::min<int32_t>(denoising_lod_count, int32_t(SharedFastPipelineFrameState::LOD_SLOTS));
  for (int32_t t = std::max(first, 0); t < last; ++t) {
    SharedPerLOD_FastPipelineFrameState &p = shared.per_lod[size_t(t)];
    const uint32_t tiles = p.grid_tile_count.load();
    // A level without a grid has 0 tiles and would equal its upload count of 0, hence the separate
    // test. A result already released is empty and is skipped on later renders.
    if (tiles == 0 || p.uploaded_tile_count.load() != tiles || !frame.level_results[size_t(t)]) continue;
    frame.level_results[size_t(t)].reset();
    p.denoising_complete = true;
  }
}

Status run_render_job(RenderJobInputs &in, const EngineDataFrameLOD &l0, const ds::ColorInfo &color_info,
                      const gpu::Texture &bilateral_grid_blurred, const gpu::Texture &bilateral_grid_cumsum,
                      const gpu::Texture &highlight_ratios, jrs::ResRef<jrs::Signal> &done) {
  Engine &engine = *in.engine;
  EngineFrame &frame = *in.handle->frame;
  SharedFastPipelineFrameState &shared = *in.shared_state;

  FrameView &view = in.view;

  // 1. Levels whose denoised tiles are all in place.
  uint64_t source_version = 0;
  {
    std::lock_guard lock(shared.render_mutex);
    source_version = shared.filter_bank_generation;
    release_complete_level_results(frame, shared, l0.level, in.denoising_lod_count);
    for (int32_t lod : in.lods) {
      const SharedPerLOD_FastPipelineFrameState &p = shared.per_lod[size_t(lod)];
      // Multiplying before each addition makes the position count, so the same change on two
      // different levels gives different versions. With bank generation 2, grid generation 5 and 7
      // uploaded tiles, the first level gives 2000011 and then 2000017000040. Unsigned overflow
      // only wraps.
      source_version = source_version * 1000003u + p.grid_generation;
      source_version = source_version * 1000003u + p.uploaded_tile_count.load();
    }
  }
  // Only a strictly older render is dropped: with 7 in the target, 6 is skipped while 7 may draw
  // again. `done` still becomes READY, since the target already shows something newer and
  // dependents must not hang.
  if (in.frame_state->last_target.lock() == in.target && view.sequence < in.frame_state->last_drawn_sequence) {
    log::pipeline().debug("Render {} of [{}] superseded by render {}", view.sequence, corvane::outside(frame.name),
                          in.frame_state->last_drawn_sequence);
    done.set_ready();
    return Status::SUCCESS;
  }

  // 2. The record.
  RenderParameters params;
  // The edit fills the record first and the photo's own values are written after it, so that they
  // stand.
  view.adjustments->compute_render_parameters(params);
  params.bilateral_grid_sample_correction_factor = shared.bilateral_grid_sample_correction_factor;
  params.expansion_factor = color_info.expansion_factor;
  params.source_version = source_version;
  // Strengths beyond the shorter of the two lists keep what the adjustments computed; the others
  // take the slot's value, clamped to their own range.
  for (size_t i = 0; i < params.strengths.size() && i < view.quad_slots.size(); ++i)
    params.strengths[i].value = params.strengths[i].clamped(view.quad_slots[i].value);

  FastPipelinePrepareHandle &handle = *in.handle;
  std::array<gpu::Texture *, 3> src{};
  for (size_t i = 0; i < 3; ++i) {
    // Plain pointers suffice here because the handle owns the textures and outlives the draw.
    src[i] = handle.per_lod[size_t(in.lods[i])].src_texture.get();
    if (src[i] == nullptr) return fail(done, Error("pipeline", fmt::format("No source texture of LoD {}", in.lods[i])));
    log::pipeline().debug("src_texture_{} size: {} x {}", i, src[i]->width, src[i]->height);
  }
  log::pipeline().debug("Rendering Frame at {}x{} [{}]", view.render_width, view.render_height,
                        corvane::outside(frame.name));

  // 4. and 5. The target.
  const std::optional<bgfx::TextureFormat::Enum> format = target_format_for_bit_depth(view.output_bit_depth);
  if (!format) {
    log::pipeline().critical("Unsupported output bitdepth: {}", view.output_bit_depth);
    CV_ASSERT(false, "Unsupported output bitdepth");
  }
  const int64_t target_width = view.target_width();
  const int64_t target_height = view.target_height();
  // The size is checked in 64 bits, before the casts to `int32_t` below could cut it.
  if (Result<void> fits = check_texture_size(target_width, target_height); !fits)
    return fail(done, fits.error());
  in.target->allocate_2d(int32_t(target_width), int32_t(target_height), false, *format, k_render_target_flag);

  // 6. The block.
  const auto [block_min, block_max] = compute_block_transform(view.geometry, double(target_width), double(target_height));
  // Written into the geometry before the draw, which reads the block from there.
  view.geometry.source_min = block_min;
  view.geometry.source_max = block_max;

  // 7. and 8. Blur textures at the frame's level, as far as the radius and the zoom need.
  gpu::EffectsRenderer &renderer = engine.effects_renderer;
  std::shared_ptr<FastPipelineFrameState::AuxTextures> aux = in.frame_state->get_aux_textures(engine.job_system);
  const int32_t shift = blur_texture_shift(view.data_frame_lod_level);
  const int32_t W = color_info.width, H = color_info.height;
  if (params.sharpening_strength > 0.0f) {
    const BlurTextureSize s = blur_texture_size(W, H, shift, params.sharpening_radius, view.geometry.zoom);
    log::pipeline().debug("Sharpening    Texture Alloc: {}x{}, Size: {}x{}", s.alloc_width, s.alloc_height,
                          s.used_width, s.used_height);
    size_blur_pair(aux->sharpen_blur_textures, s, bgfx::TextureFormat::RGBA16F, k_render_target_flag);
  }
  if (params.color_denoise_strength > 0.0f) {
    const BlurTextureSize s = blur_texture_size(W, H, shift, params.color_denoise_radius, view.geometry.zoom);
    log::pipeline().debug("ChromaDenoise Texture Alloc: {}x{}, Size: {}x{}", s.alloc_width, s.alloc_height,
                          s.used_width, s.used_height);
    size_blur_pair(aux->denoise_blur_textures, s, renderer.denoise_texture_format(),
                   k_render_target_flag | (renderer.denoise_texture_srgb() ? k_srgb_flag : 0));
  }

  // 9. The frame buffer over the target.
  in.frame_buffer->prepare(*in.target);
  if (!bgfx::isValid(in.frame_buffer->handle))
    return fail(done, Error("pipeline", fmt::format("No frame buffer over the {}x{} target", target_width, target_height)));

  // 10. to 14. Colour matrices of the photo.
  params.raw_lum_coef = raw_lum_coef(color_info.camera_to_xyz_matrix(Eigen::Vector2d(0.312727, 0.329023)));
  params.gpu_memory_format = engine.gpu_memory_format;
  const CameraToXYZMatrix to_xyz = color_info.camera_to_xyz_matrix(params.source_white);
  params.source_to_xyz = Eigen::Matrix3f::Identity();
  // A fourth camera channel is left out, and with fewer than three the remaining columns keep the
  // identity.
  for (int64_t c = 0; c < std::min<int64_t>(to_xyz.cols(), 3); ++c) params.source_to_xyz.col(c) = to_xyz.col(c);
  params.xyz_to_screen =
      color::rgbToXYZMatrix(color::primariesSRGB(), Eigen::Vector3d(0.95047, 1.0, 1.08883)).inverse().cast<float>();
  params.lod_scale = l0.scale;

  // 15. and 16.
  std::array<bgfx::ViewId, gpu::EffectsRenderer::VIEWS_PER_RENDER> views{};
  static constexpr const char *k_view_names[] = {"blur_sharpen_hor", "blur_sharpen_ver", "blur_denoise_hor",
                                                 "blur_denoise_ver", "pdt",              "effects_renderer"};
  // Ids are requested in the order of the names, the effects last; by default bgfx runs views in
  // ascending id order. Another view per render needs another name in the list.
  for (size_t i = 0; i < views.size(); ++i) views[i] = engine.next_view_id(k_view_names[i]);
  const gpu::Texture unused;
  Result<void> drawn = renderer.render(views, {W, H}, *src[0], *src[1], *src[2], in.lod_fraction, unused,
                                       bilateral_grid_blurred, bilateral_grid_cumsum, highlight_ratios,
                                       shared.bilateral_grid_mean_log_luminance, *in.frame_buffer, *aux,
                                       aux->gradient_mask_textures, *in.target, params, view.geometry);
  if (!drawn) return fail(done, drawn.error());
  // Reached only after a successful draw: a failed render must not make an older one count as
  // superseded.
  in.frame_state->last_target = in.target;
  in.frame_state->last_drawn_sequence = view.sequence;

  // 17.
  done.set_ready();
  return Status::SUCCESS;
}

}  // namespace corvane::pipeline
