// corvane::gpu::EffectsRenderer: draws one prepared edit through the effect shaders into a
// render target: blurs, gradient masks and the main process pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "corvane/adjustments/RenderParameters.h"
#include "base/result.h"
#include "corvane/gpu/AuxTextures.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/ScreenQuad.h"
#include "corvane/gpu/Texture.h"
#include "corvane/render_geometry.h"
#include "platform/gfx/gfx.h"

namespace corvane::gpu {

class EffectsRenderer {
 public:
  static constexpr uint32_t RESOURCE_POOL_SIZE = 16;
  static constexpr uint32_t VIEWS_PER_RENDER = 6;
  static constexpr uint32_t GRADIENT_MASK_SIZE = 512;
  static constexpr uint32_t CURVE_TEXTURE_WIDTH = 256;
  static constexpr uint32_t CURVE_TEXTURE_HEIGHT = 10;
  // Targets above this many pixels are executed at once by a frame without flip.
  static constexpr uint64_t IMMEDIATE_FRAME_PIXELS = 0x200000;
  // Process programs specialised to the stages a render uses, kept at most (least recently
  // used one dropped first).
  static constexpr size_t MAX_PROCESS_VARIANTS = 8;

  // View ids of one render, in this order.
  enum View : uint32_t {
    VIEW_SHARPEN_HOR, VIEW_SHARPEN_VER, VIEW_DENOISE_HOR, VIEW_DENOISE_VER, VIEW_PDT, VIEW_MAIN
  };

  EffectsRenderer() = default;
  ~EffectsRenderer();
  EffectsRenderer(const EffectsRenderer &) = delete;
  EffectsRenderer &operator=(const EffectsRenderer &) = delete;

  // Loads the shaders and creates every object; a second call releases the previous set
  // first. A failed shader leaves the renderer uninitialised and every render fails with
  // the returned Error. GPU thread.
  Result<void> init();
  bool initialized() const { return m_initialized; }
  // Why the last init failed, if it did.
  const std::optional<Error> &init_error() const { return m_init_error; }

  // The process fragment shader that init loads, by PM_PROCESS_VERSION.
  static const char *process_shader_name();

  // Whether renders use a process program specialised to their stages (the default) or the
  // general one; the pictures agree, the specialised ones are faster on a software GPU.
  void set_process_variants(bool on) { m_use_variants = on; }
  size_t process_variant_count() const { return m_variants.size(); }

  bgfx::TextureFormat::Enum denoise_texture_format() const { return m_denoise_texture_format; }
  bool denoise_texture_srgb() const { return m_denoise_texture_srgb; }

  // Records one render. GPU thread. The blur textures of `aux` are render targets whose
  // `region` holds the whole image (the caller allocates them); unallocated ones switch their
  // effect off. No sources, no target or a first view of 96 or more stop the program.
  Result<void> render(const std::array<bgfx::ViewId, VIEWS_PER_RENDER> &views,
                      const std::array<int32_t, 2> &full_size, const Texture &src_0,
                      const Texture &src_1, const Texture &src_2, float lod_fraction,
                      const Texture &unused, const Texture &bilateral_grid_blurred,
                      const Texture &bilateral_grid_cumsum, const Texture &highlight_ratios,
                      float mean_log_luminance, FrameBuffer &dst_fb, AuxTextures &aux,
                      std::array<Texture, 3> &gradient_masks, Texture &target,
                      const RenderParameters &params, const RenderGeometry &geometry);

  // View statistics of the frames run at once for big targets (at most 32, oldest first).
  static const std::vector<bgfx::ViewStats> &immediate_view_stats();

  // The pool slot a render with this first view id uses.
  static uint32_t pool_slot(bgfx::ViewId first_view) { return first_view / VIEWS_PER_RENDER; }

 private:
  struct PoolSlot {
    bgfx::TextureHandle curves;
    bgfx::DynamicVertexBufferHandle gradients;
  };

  struct ProcessVariant {
    uint64_t key;
    bgfx::ProgramHandle program;
    uint64_t last_use;
  };

  struct RenderValues;
  // What the main pass samples.
  struct MainPassTextures {
    const Texture &src_0;
    const Texture &src_1;
    const AuxTextures &aux;
    bgfx::TextureHandle curves;
    const Texture &highlight_ratios;
    const Texture &bilateral_grid_blurred;
    const Texture &bilateral_grid_cumsum;
    const std::array<Texture, 3> &gradient_masks;
  };

  // The blocks of one render, in the order render() runs them.
  void set_input_uniforms(RenderValues &r, const std::array<int32_t, 2> &full_size);
  void run_blurs(RenderValues &r, const std::array<bgfx::ViewId, VIEWS_PER_RENDER> &views,
                 const std::array<int32_t, 2> &full_size, const std::array<const Texture *, 3> &sources,
                 AuxTextures &aux, const RenderGeometry &geometry);
  void draw_gradient_masks(RenderValues &r, bgfx::ViewId view, const PoolSlot &slot,
                           std::array<Texture, 3> &gradient_masks);
  void set_white_balance_uniforms(RenderValues &r);
  void set_color_space_uniforms(RenderValues &r);
  void set_highlight_color_uniform(RenderValues &r);
  void set_primaries_uniform(RenderValues &r);
  void set_tone_uniforms(RenderValues &r, float mean_log_luminance);
  void set_detail_uniforms(RenderValues &r, const Texture &src_0, const Texture &bilateral_grid_blurred,
                           const AuxTextures &aux);
  void set_lens_uniform(RenderValues &r);
  void upload_curves(RenderValues &r, const PoolSlot &slot);
  uint64_t process_key(const RenderValues &r, const Texture &bilateral_grid_blurred,
                       const Texture &bilateral_grid_cumsum, const Texture &highlight_ratios) const;
  void submit_main_pass(const RenderValues &r, bgfx::ViewId view, const MainPassTextures &textures,
                        const FrameBuffer &dst_fb, const Texture &target, const RenderGeometry &geometry,
                        uint64_t key);

  void release();
  // The process program for this key of stages, compiled on first use; the general one when
  // variants are off or the variant does not compile.
  bgfx::ProgramHandle process_program(uint64_t key);
  void set_vec4(uint32_t uniform, const std::array<float, 4> &value);
  void set_mat3(uint32_t uniform, const Eigen::Matrix3d &value);
  void blur(const std::array<bgfx::ViewId, 2> &views, const std::array<int32_t, 2> &full_size,
            const RenderGeometry &geometry, const std::array<const Texture *, 3> &sources, float radius,
            Texture &a, Texture &b, bgfx::ProgramHandle pass1, bgfx::ProgramHandle pass2);

  bool m_initialized = false;
  std::optional<Error> m_init_error;
  bgfx::TextureFormat::Enum m_denoise_texture_format = bgfx::TextureFormat::RGBA16;
  bool m_denoise_texture_srgb = false;
  ScreenQuad m_quad;
  bgfx::ProgramHandle m_process;
  bgfx::ProgramHandle m_blur_sharpen_pass1;
  bgfx::ProgramHandle m_blur_sharpen_pass2;
  bgfx::ProgramHandle m_blur_denoise_pass1;
  bgfx::ProgramHandle m_blur_denoise_pass2;
  bgfx::ProgramHandle m_pdt_gen;
  std::array<PoolSlot, RESOURCE_POOL_SIZE> m_pool{};
  std::array<bgfx::UniformHandle, 48> m_uniforms{};
  bool m_use_variants = true;
  int m_process_version = 3;
  std::string m_vs_text;
  std::string m_process_text;
  std::vector<ProcessVariant> m_variants;
  std::vector<uint64_t> m_failed_variants;
  uint64_t m_variant_uses = 0;
};

}  // namespace corvane::gpu
