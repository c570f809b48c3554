// A small render set-up for the effects renderer tests: sources, target, blur textures,
// geometry and parameters for one render of a W x H image; its pieces also serve the
// renderer's benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/RenderParameters.h"
#include "corvane/color/Constants.h"
#include "corvane/color/MatrixInverse.h"
#include "corvane/gpu/AuxTextures.h"
#include "corvane/gpu/EffectsRenderer.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/ShaderFile.h"
#include "corvane/gpu/Texture.h"
#include "corvane/render_geometry.h"

namespace pm_test {

// The whole image, unrotated, scaled by zoom (what the crop geometry gives then).
inline corvane::RenderGeometry whole_image_geometry(int32_t width, int32_t height, double zoom) {
  corvane::RenderGeometry geometry;
  geometry.width = geometry.oriented_width = width;
  geometry.height = geometry.oriented_height = height;
  geometry.zoom = zoom;
  geometry.view.matrix = corvane::Matrix4d::Identity();
  geometry.view.matrix(0, 0) = geometry.view.matrix(1, 1) = zoom;
  geometry.crop_transform = corvane::Matrix4d::Identity();
  geometry.orient = Eigen::Vector4d(width / 2.0, height / 2.0, 1.0, 1.0).asDiagonal();
  geometry.crop_min = {-width / 2.0, -height / 2.0};
  geometry.crop_max = {width / 2.0, height / 2.0};
  geometry.source_min = {-1.0, -1.0};
  geometry.source_max = {1.0, 1.0};
  return geometry;
}

// The sharpening and denoising blur targets, all of one size.
inline void allocate_blur_textures(corvane::gpu::AuxTextures &aux, int32_t width, int32_t height,
                                   bgfx::TextureFormat::Enum denoise_format) {
  for (auto &t : aux.sharpen_blur_textures) {
    t.allocate_2d(width, height, false, bgfx::TextureFormat::RGBA16F, bgfx::TEXTURE_RT);
    t.region = {0, 0, width, height};
  }
  for (auto &t : aux.denoise_blur_textures) {
    t.allocate_2d(width, height, false, denoise_format, bgfx::TEXTURE_RT);
    t.region = {0, 0, width, height};
  }
}

// Sources of 16-bit RGBa, shown on an sRGB screen.
inline void set_rgba16_to_srgb(corvane::RenderParameters &params) {
  params.gpu_memory_format = corvane::gpu::GPUPhotoMemoryFormat::RGBa16;
  params.xyz_to_screen = color::inverse3x3(color::sRGBToXYZMatrix()).cast<float>();
}

struct RenderSetup {
  int32_t width, height;
  corvane::gpu::Texture src[3];
  corvane::gpu::Texture none;  // never allocated
  corvane::gpu::Texture target;
  corvane::gpu::FrameBuffer frame_buffer;
  corvane::gpu::AuxTextures aux;
  corvane::RenderGeometry geometry;
  corvane::AdjustmentsModel model;
  corvane::RenderParameters params;

  // Sources of full, half and quarter size; a target of the image's size unless given.
  RenderSetup(int32_t w, int32_t h, int32_t target_w = 0, int32_t target_h = 0,
              bgfx::TextureFormat::Enum target_format = bgfx::TextureFormat::RGBA16)
      : width(w), height(h) {
    for (int i = 0; i < 3; ++i) {
      src[i].allocate_2d(w >> i, h >> i, false, bgfx::TextureFormat::RGBA16, 0);
      src[i].region = {0, 0, w >> i, h >> i};
    }
    target_w = target_w ? target_w : w;
    target_h = target_h ? target_h : h;
    target.allocate_2d(target_w, target_h, false, target_format, bgfx::TEXTURE_RT);
    target.region = {0, 0, target_w, target_h};
    allocate_blur_textures(bgfx::TextureFormat::RGBA8);
    geometry = whole_image_geometry(w, h, double(target_w) / double(w));
    set_rgba16_to_srgb(params);
    fill();
  }

  // Half the image's size: the size of the half-size source.
  void allocate_blur_textures(bgfx::TextureFormat::Enum denoise_format) {
    pm_test::allocate_blur_textures(aux, width / 2, height / 2, denoise_format);
  }

  // The model's adjustments into the parameters (strengths are kept).
  void fill() { model.compute_render_parameters(params); }

  void set_all_strengths(float s) {
    for (auto &strength : params.strengths) strength.value = s;
  }

  corvane::Result<void> render(corvane::gpu::EffectsRenderer &renderer, bgfx::ViewId first_view = 0,
                               const corvane::gpu::Texture *grid_blurred = nullptr,
                               const corvane::gpu::Texture *grid_cumsum = nullptr,
                               const corvane::gpu::Texture *ratios = nullptr, float lod_fraction = 0.0f) {
    std::array<bgfx::ViewId, 6> views;
    for (int i = 0; i < 6; ++i) views[i] = bgfx::ViewId(first_view + i);
    return renderer.render(views, {width, height}, src[0], src[1], src[2], lod_fraction, none,
                           grid_blurred ? *grid_blurred : none, grid_cumsum ? *grid_cumsum : none,
                           ratios ? *ratios : none, -1.5f, frame_buffer, aux, aux.gradient_mask_textures,
                           target, params, geometry);
  }
};

inline void use_project_shaders() { corvane::gpu::set_shader_root(std::string(PM_SOURCE_DIR) + "/res/corvane/shaders"); }

}  // namespace pm_test
