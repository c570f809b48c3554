/*
 * Draws one develop render on the GPU: it blurs the source for sharpening and colour denoising,
 * fills the gradient masks with a compute shader, sends the uniforms and curves, and draws the
 * main pass into the target. render() runs these blocks in a fixed order, and RenderValues carries
 * what one block derives to the blocks after it. From the values sent, process_key works out which
 * stages matter, and process_program returns a shader compiled for just those, or the general one.
 * init() must have succeeded first. Blurs are kept in AuxTextures between renders, and curves and
 * gradients live in a pool slot picked by view number.
 */
#include "corvane/gpu/EffectsRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <Eigen/Dense>

#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/color/ConeTransform.h"
#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "corvane/color/MatrixInverse.h"
#include "corvane/common/assert.h"
#include "base/log.h"
#include "corvane/gpu/ShaderDebugBits.h"
#include "corvane/gpu/ShaderFile.h"

namespace corvane::gpu {
namespace {

// These values index both k_uniforms and m_uniforms, so a new entry needs its row at the same
// place in the table. The three S_PDT entries must stay next to each other, because the main pass
// addresses them as S_PDT_0 + i.
enum U : uint32_t {
  U_DEBUG_BITS, U_CROP, U_CROP_INFO, U_INFO, U_BLUR_SETTINGS, U_INPUT_METADATA, U_LENSCORR,
  U_EXPOSURE_EV, U_LMS_GAINS, U_WHITEPOINT_XY_SRC_DST, U_LMS_GRAD_SHADOWS, U_LMS_GRAD_MIDTONES,
  U_LMS_GRAD_HIGHLIGHTS, U_XYZ_TO_LMS, U_LMS_TO_XYZ, U_XYZ_TO_AMCRGB, U_AMCRGB_TO_XYZ,
  U_XYZ_TO_SCREEN, U_RAW_LUM_COEF, U_RAW_WB_COEF, U_SOURCE_TO_XYZ, U_XYZ_TO_SOURCE,
  U_COLOR_EFFECT, U_CONTRAST, U_BEZIER, U_EFFECTS_0, U_EFFECT_STRENGTHS_0, U_SHARPENING,
  U_SHARPEN_TEXTURE_RECT, U_DENOISE_TEXTURE_RECT, U_BG_CORRECTION, U_HF, U_HLREC_PARAMS,
  U_HLREC_COLOR,
  // Samplers, in stage order.
  S_INPUT_0, S_INPUT_1, S_BLUR_SHARPEN, S_BLUR_DENOISE, S_CURVES, S_HIGHLIGHT_RATIOS,
  S_GRID_BLURRED, S_GRID_CUMSUM, S_PDT_0, S_PDT_1, S_PDT_2,
  U_COUNT
};

struct UniformSpec {
  const char *name;
  bgfx::UniformType::Enum type;
  uint16_t num;
};

constexpr bgfx::UniformType::Enum V4 = bgfx::UniformType::Vec4, M3 = bgfx::UniformType::Mat3,
                                  SA = bgfx::UniformType::Sampler;

// One row per entry of the enum above, in the same order. The array length is fixed by U_COUNT, so
// a missing row would compile and leave an empty name at the end. u_lenscorr is an array of four
// vectors, which take the 16 floats of set_lens_uniform.
constexpr UniformSpec k_uniforms[U_COUNT] = {
    {"u_debug_bits", V4, 1}, {"u_crop", V4, 1}, {"u_crop_info", V4, 1}, {"u_info", V4, 1},
    {"u_blur_settings", V4, 1}, {"u_input_metadata", V4, 1}, {"u_lenscorr", V4, 4},
    {"u_exposure_EV", V4, 1}, {"u_LMS_gains", V4, 1}, {"u_whitepoint_xy_src_dst", V4, 1},
    {"u_LMS_grad_shadows", V4, 1}, {"u_LMS_grad_midtones", V4, 1}, {"u_LMS_grad_highlights", V4, 1},
    {"u_XYZ_to_LMS", M3, 1}, {"u_LMS_to_XYZ", M3, 1}, {"u_XYZ_to_amcRGB", M3, 1},
    {"u_amcRGB_to_XYZ", M3, 1}, {"u_XYZ_to_screen", M3, 1}, {"u_RAW_lum_coef", V4, 1},
    {"u_RAW_wb_coef", V4, 1}, {"u_source_to_XYZ", M3, 1}, {"u_XYZ_to_source", M3, 1},
    {"u_color_effect", M3, 1}, {"u_contrast", V4, 1}, {"u_bezier", V4, 1}, {"u_effects_0", V4, 1},
    {"u_effect_strengths_0", V4, 1}, {"u_sharpening", V4, 1}, {"u_sharpen_texture_rect", V4, 1},
    {"u_denoise_texture_rect", V4, 1}, {"u_bilateral_grid_sample_correction_factor", V4, 1},
    {"u_hf", V4, 1}, {"u_hlrec_params", V4, 1}, {"u_hlrec_color", V4, 1},
    {"s_input_texture_0", SA, 1}, {"s_input_texture_1", SA, 1},
    {"s_input_texture_blur_sharpen", SA, 1}, {"s_input_texture_blur_denoise", SA, 1},
    {"s_curves", SA, 1}, {"s_highlight_ratios", SA, 1}, {"s_bilateral_grid_blurred", SA, 1},
    {"s_bilateral_grid_cumsum", SA, 1}, {"s_pdt_0", SA, 1}, {"s_pdt_1", SA, 1}, {"s_pdt_2", SA, 1},
};
static_assert(U_COUNT <= 48);


constexpr uint64_t k_blur_state = bgfx::STATE_WRITE_RGB | bgfx::STATE_WRITE_A;
constexpr uint64_t k_main_state = 0x000000000656500Full;
// Ties the literal to the flags it stands for: colour and alpha writes with alpha blending. The
// build stops if the flag values change.
static_assert(k_main_state == (bgfx::STATE_WRITE_RGB | bgfx::STATE_WRITE_A | bgfx::STATE_BLEND_ALPHA));

// Frames run at once for big targets leave their view statistics here.
std::vector<bgfx::ViewStats> g_immediate_view_stats;
// submit_main_pass stops adding entries once the list holds this many, so it cannot grow with the
// number of large renders.
constexpr size_t k_max_view_stats = 32;

// One NaN or infinity in a uniform would spread through the shader to whole areas of the picture,
// so such a value is sent as 0.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

using Vec4 = std::array<float, 4>;

// Used with a neutral value as a and an effect's strength as s: strength 0 gives the neutral
// value, 1 the full effect, and 0.5 between 1.0 and 1.4 gives 1.2.
float mix(float a, float b, float s) { return a + s * (b - a); }

// Compares exactly, without a tolerance, so a tiny pan or crop change leads to a new blur. A cache
// still at its initial radius of -1 does not match a positive radius.
bool blur_cache_matches(const BlurCache &cache, float radius, int32_t orientation,
                        const RenderGeometry &g) {
  const RenderGeometry &c = cache.geometry;
  const auto same_crop = [](const CropGeometry &a, const CropGeometry &b) {
    return a.translate == b.translate && a.rotation == b.rotation && a.skew == b.skew &&
           a.perspective == b.perspective && a.aspect_ratio == b.aspect_ratio && a.scale == b.scale;
  };
  return cache.radius == radius && cache.orientation == orientation && c.zoom == g.zoom &&
         c.pan == g.pan && same_crop(c.crop, g.crop) && c.oriented_width == g.oriented_width &&
         c.oriented_height == g.oriented_height;
}

// Viewport, scissor and projection of one blur pass, in texels of the texture it draws into.
struct BlockView {
  uint16_t x, y, width, height;
  uint16_t scissor_x, scissor_y, scissor_width, scissor_height;
  float proj[16];
};

// The blur passes only touch the block being rendered, plus a 5-texel margin.
BlockView block_view(const RenderGeometry &g, const Texture &t) {
  // The source bounds run from -1 to 1 over the valid region. For a region 1000 wide at x 0,
  // bounds of -0.5 and 0.5 give texels 250 and 750, and with the margin a scissor from 245 to 755.
  const Texture::Region &r = t.region;
  const double x0 = g.source_min.x(), y0 = g.source_min.y();
  const double x1 = g.source_max.x(), y1 = g.source_max.y();
  int32_t left = int32_t((x0 + 1.0) / 2.0 * r.width + r.x);
  int32_t top = int32_t((y0 + 1.0) / 2.0 * r.height + r.y);
  int32_t right = std::min(int32_t((x1 + 1.0) / 2.0 * r.width + r.x + 5), t.width);
  int32_t bottom = std::min(int32_t((y1 + 1.0) / 2.0 * r.height + r.y + 5), t.height);
  // Taking the maximum before subtracting keeps the edge from going below 0: a left of 3 becomes 5
  // - 5 = 0. The later cast to uint16_t would turn a negative value into a huge one.
  left = std::max(left, 5) - 5;
  top = std::max(top, 5) - 5;
  BlockView v{};
  float sx = 1.0f, sy = 1.0f;
  int32_t width = r.width, height = r.height;
  // The margin may reach past the valid region into the rest of the texture. The viewport then
  // grows, and the projection shrinks by the same ratio so the picture keeps its place. For a
  // region 1000 wide at x 0 and a right edge of 1005, sx is 1000/1005 and the quad still covers
  // 1000 texels.
  if (right > r.width) {
    width = right - r.x;
    sx = float(r.width) / float(right);
  }
  if (bottom > r.height) {
    height = bottom - r.y;
    sy = float(r.height) / float(bottom);
  }
  v.x = uint16_t(r.x);
  v.y = uint16_t(r.y);
  v.width = uint16_t(std::max(width, 0));
  v.height = uint16_t(std::max(height, 0));
  v.scissor_x = uint16_t(left);
  v.scissor_y = uint16_t(top);
  v.scissor_width = uint16_t(std::max(right - left, 0));
  v.scissor_height = uint16_t(std::max(bottom - top, 0));
  std::fill(std::begin(v.proj), std::end(v.proj), 0.0f);
  v.proj[0] = sx;
  // The negative sign turns y over. Together with the offset in proj[13], y = -1 lands on clip
  // coordinate 1 for any sy, as x = -1 lands on -1 for any sx, so the picture shrinks towards that
  // corner and not towards the centre.
  v.proj[5] = -sy;
  v.proj[10] = 1.0f;
  v.proj[12] = -(1.0f - sx);
  v.proj[13] = 1.0f - sy;
  v.proj[15] = 1.0f;
  return v;
}

// A texture's valid region as fractions of its size; an unallocated one reads as the whole.
Vec4 region_rect(const Texture &t) {
  // The test also keeps the divisions below from dividing by zero.
  if (t.width <= 0 || t.height <= 0) return {0.0f, 0.0f, 1.0f, 1.0f};
  const float w = float(t.width), h = float(t.height);
  return {float(t.region.x) / w, float(t.region.y) / h, float(t.region.width) / w,
          float(t.region.height) / h};
}

// Stages of the process shader a specialised program may leave out (its HAVE_* macros).
enum ProcessFeature : uint32_t {
  F_LOD_MIX, F_TCA, F_DISTORTION, F_VIGNETTING, F_MASKS, F_HLREC, F_HLREC_MAP, F_DENOISE, F_SHARPEN, F_GRID,
  F_HF_DENOISE, F_HISTEQ, F_CONTRAST, F_TONE_LOG, F_WHEELS, F_COLOR, F_COUNT
};
// Order must match ProcessFeature, because variant_defines pairs bit f with name f. A swapped pair
// would compile without a complaint and switch the wrong stage.
constexpr const char *k_feature_macros[F_COUNT] = {
    "HAVE_LOD_MIX", "HAVE_TCA",        "HAVE_DISTORTION", "HAVE_VIGNETTING", "HAVE_MASKS",    "HAVE_HLREC",
    "HAVE_HLREC_MAP", "HAVE_DENOISE",  "HAVE_SHARPEN",    "HAVE_GRID",       "HAVE_HF_DENOISE", "HAVE_HISTEQ",
    "HAVE_CONTRAST", "HAVE_TONE_LOG", "HAVE_WHEELS",     "HAVE_COLOR"};

// Key of a variant: feature bits, the input layout from bit 32, the neutral curve rows from bit 40.
uint64_t variant_key(uint32_t features, int layout, uint32_t neutral_rows) {
  // Features 0x5, layout 2 and neutral rows 0x3F give 0x3F0200000005. The masks keep layout and
  // rows to 8 bits each, so one field cannot spill into the next.
  return uint64_t(features) | (uint64_t(layout & 0xFF) << 32) | (uint64_t(neutral_rows & 0xFF) << 40);
}

std::string variant_defines(uint64_t key) {
  // Each macro is defined as 0 or 1, so a stage that is left out is still defined for the shader's
  // tests. The text depends on the key alone, which is what allows programs to be cached by key.
  std::string out = "#define PROCESS_FEATURES\n";
  for (uint32_t f = 0; f < F_COUNT; ++f) out += fmt::format("#define {} {}\n", k_feature_macros[f], (key >> f) & 1);
  out += fmt::format("#define INPUT_LAYOUT {}\n#define NEUTRAL_ROWS {}\n", (key >> 32) & 0xFF, (key >> 40) & 0xFF);
  return out;
}

// Looks at the first three components only. The tolerance takes up the rounding of gains that were
// computed as ratios and should be 1.
bool near_vec3(const Vec4 &v, float x, float y, float z) {
  return std::abs(v[0] - x) <= 1e-6f && std::abs(v[1] - y) <= 1e-6f && std::abs(v[2] - z) <= 1e-6f;
}

Eigen::Matrix3d primaries_matrix(const std::array<Eigen::Vector2d, 3> &p, const Eigen::Vector3d &white) {
  return color::rgbToXYZMatrix(p, white);
}

}  // namespace

const std::vector<bgfx::ViewStats> &EffectsRenderer::immediate_view_stats() { return g_immediate_view_stats; }

EffectsRenderer::~EffectsRenderer() {
  if (m_initialized) log::cv().debug("Destroying EffectsRenderer");
  release();
}

void EffectsRenderer::release() {
  // Handles are reset after they are destroyed, because release runs at the start of init, on its
  // failure paths and once more in the destructor.
  auto drop = [](auto &h) {
    if (bgfx::isValid(h)) bgfx::destroy(h);
    h = {};
  };
  m_quad.destroy();
  drop(m_process);
  drop(m_blur_sharpen_pass1);
  drop(m_blur_sharpen_pass2);
  drop(m_blur_denoise_pass1);
  drop(m_blur_denoise_pass2);
  drop(m_pdt_gen);
  for (ProcessVariant &variant : m_variants) drop(variant.program);
  m_variants.clear();
  // Forgetting the failed keys gives them another chance with the shader texts the next init
  // loads.
  m_failed_variants.clear();
  m_vs_text.clear();
  m_process_text.clear();
  for (PoolSlot &slot : m_pool) {
    drop(slot.curves);
    drop(slot.gradients);
  }
  for (auto &u : m_uniforms) drop(u);
  m_initialized = false;
}

// The environment picks the process shader, and anything other than 1 or 2, including an unset
// variable, means version 3. init compares the returned name to set m_process_version, so a
// renamed file has to change in both places.
const char *EffectsRenderer::process_shader_name() {
  const char *v = std::getenv("PM_PROCESS_VERSION");
  if (v != nullptr && std::string_view(v) == "1") return "fs_process.bin";
  if (v != nullptr && std::string_view(v) == "2") return "fs_process_v2.bin";
  return "fs_process_v3.bin";
}

Result<void> EffectsRenderer::init() {
  // Starting from an empty state lets init be called again without losing the handles of the
  // earlier run.
  release();
  m_init_error.reset();

  // Every file is tried, so one start-up log names every missing shader.
  auto load = [this](const char *name, std::string *keep = nullptr) -> bgfx::ShaderHandle {
    Result<std::string> text = load_shader_text(name);
    if (!text) {
      log::cv().critical("Could not load shader: {}", name);
      // The first error is the one kept, and render returns it as long as the renderer is not
      // initialized.
      if (!m_init_error) m_init_error = std::move(text).error();
      return {};
    }
    // Only the vertex and process shader texts are kept; process_program compiles its variants
    // from them later.
    if (keep != nullptr) *keep = text.value();
    const bgfx::ShaderHandle h = bgfx::createShader(shader_memory(text.value()));
    if (!bgfx::isValid(h)) {
      log::cv().critical("Shader invalid: {}", name);
      if (!m_init_error) m_init_error = Error("gpu", fmt::format("Shader invalid: {}", name));
      return {};
    }
    bgfx::setName(h, name);
    return h;
  };
  const char *names[6] = {"vs.bin", process_shader_name(), "fs_blur_sharpen_pass1.bin",
                          "fs_blur_sharpen_pass2.bin", "fs_blur_denoise_pass1.bin",
                          "fs_blur_denoise_pass2.bin"};
  bgfx::ShaderHandle shaders[6];
  for (int i = 0; i < 6; ++i) shaders[i] = load(names[i], i == 0 ? &m_vs_text : i == 1 ? &m_process_text : nullptr);
  // process_key reads this version to leave out stages the chosen shader does not have: highlight
  // recovery needs 2, the bilateral grid and histogram equalization need 3.
  m_process_version = std::string_view(names[1]) == "fs_process.bin" ? 1 : std::string_view(names[1]) == "fs_process_v2.bin" ? 2 : 3;
  const bgfx::ShaderHandle cs = load("cs_pdt_gen.bin");
  // Up to this point the shaders belong to no program, so release does not know them and they have
  // to be destroyed here.
  auto fail = [&]() -> Result<void> {
    for (bgfx::ShaderHandle &h : shaders) {
      if (bgfx::isValid(h)) bgfx::destroy(h);
    }
    if (bgfx::isValid(cs)) bgfx::destroy(cs);
    release();
    return *m_init_error;
  };
  if (m_init_error) return fail();

  bgfx::ProgramHandle *programs[5] = {&m_process, &m_blur_sharpen_pass1, &m_blur_sharpen_pass2,
                                      &m_blur_denoise_pass1, &m_blur_denoise_pass2};
  // Program i takes fragment shader i + 1, so both arrays must keep the same order. The vertex
  // shader is shared by the five programs, hence the false: a program that destroyed its shaders
  // would take it from the next one.
  for (int i = 0; i < 5; ++i) *programs[i] = bgfx::createProgram(shaders[0], shaders[i + 1], false);
  // The programs hold their own references, so the handles can go now. Later failures then need
  // release alone.
  for (bgfx::ShaderHandle &h : shaders) {
    bgfx::destroy(h);
    h = {};
  }
  // The compute shader has a single user, so the program takes it over.
  m_pdt_gen = bgfx::createProgram(cs, true);
  for (int i = 0; i < 5; ++i) {
    if (!bgfx::isValid(*programs[i])) {
      log::cv().critical("Program invalid: {}", names[i + 1]);
      m_init_error = Error("gpu", fmt::format("Program invalid: {}", names[i + 1]));
      release();
      return *m_init_error;
    }
  }
  if (!bgfx::isValid(m_pdt_gen)) {
    m_init_error = Error("gpu", "Program invalid: cs_pdt_gen.bin");
    release();
    return *m_init_error;
  }

  m_quad.create();

  // The gradient records are uploaded as raw bytes, so these five vectors of four floats must
  // match the layout of GradientRecord. The attribute names only give the compute shader its
  // slots.
  bgfx::VertexLayout gradient_layout;
  gradient_layout.begin()
      .add(bgfx::Attrib::Position, 4, bgfx::AttribType::Float)
      .add(bgfx::Attrib::TexCoord0, 4, bgfx::AttribType::Float)
      .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Float)
      .add(bgfx::Attrib::Color1, 4, bgfx::AttribType::Float)
      .add(bgfx::Attrib::Color2, 4, bgfx::AttribType::Float)
      .end();
  // A buffer per slot, because several renders can be recorded into one frame, and an update for
  // the second would otherwise replace the data that the first one's dispatch still has to read.
  for (PoolSlot &slot : m_pool) {
    slot.gradients = bgfx::createDynamicVertexBuffer(RenderParameters::k_max_gradients, gradient_layout,
                                                     bgfx::BUFFER_COMPUTE_READ);
  }
  for (uint32_t i = 0; i < U_COUNT; ++i) {
    m_uniforms[i] = bgfx::createUniform(k_uniforms[i].name, k_uniforms[i].type, k_uniforms[i].num);
  }
  for (PoolSlot &slot : m_pool) {
    // Created without data, which keeps the texture open to the updates that upload_curves makes
    // for each render.
    slot.curves = bgfx::createTexture2D(CURVE_TEXTURE_WIDTH, CURVE_TEXTURE_HEIGHT, false, 1,
                                        bgfx::TextureFormat::R32F, bgfx::SAMPLER_U_CLAMP);
    if (!bgfx::isValid(slot.curves)) {
      log::cv().critical("Could not create the curve textures.");
      m_init_error = Error("gpu", "could not create curve texture");
      release();
      return *m_init_error;
    }
  }

  const bgfx::Caps *caps = bgfx::getCaps();
  // Needs all of the asked bits at once; a format that can be sampled but not drawn into does not
  // pass.
  const auto has = [caps](bgfx::TextureFormat::Enum f, uint16_t bits) {
    return (caps->formats[f] & bits) == bits;
  };
  constexpr uint16_t k_2d = bgfx::CAPS_FORMAT_TEXTURE_2D, k_fb = bgfx::CAPS_FORMAT_TEXTURE_FRAMEBUFFER,
                     k_srgb = bgfx::CAPS_FORMAT_TEXTURE_2D_SRGB;
  const char *chosen = nullptr;
  // The first match wins, in the order RGBA8, RGBA16F, RGBA16 with sRGB, RGBA16 without. If none
  // fits, that is logged as an error but init still succeeds, so the other passes stay usable.
  if (has(bgfx::TextureFormat::RGBA8, k_2d | k_fb)) {
    m_denoise_texture_format = bgfx::TextureFormat::RGBA8, m_denoise_texture_srgb = false;
    chosen = "bgfx::TextureFormat::RGBA8";
  } else if (has(bgfx::TextureFormat::RGBA16F, k_2d | k_fb)) {
    m_denoise_texture_format = bgfx::TextureFormat::RGBA16F, m_denoise_texture_srgb = false;
    chosen = "bgfx::TextureFormat::RGBA16F";
  } else if (has(bgfx::TextureFormat::RGBA16, k_2d | k_srgb | k_fb)) {
    m_denoise_texture_format = bgfx::TextureFormat::RGBA16, m_denoise_texture_srgb = true;
    chosen = "bgfx::TextureFormat::RGBA16";
  } else if (has(bgfx::TextureFormat::RGBA16, k_2d | k_fb)) {
    m_denoise_texture_format = bgfx::TextureFormat::RGBA16, m_denoise_texture_srgb = false;
    chosen = "bgfx::TextureFormat::RGBA16";
  }
  if (chosen != nullptr) {
    log::cv().debug("Selected {} (sRGB: {}) for denoising.", chosen, m_denoise_texture_srgb);
  } else {
    log::cv().error("Not a single format supported for denoising textures.");
  }
  m_initialized = true;
  return {};
}

bgfx::ProgramHandle EffectsRenderer::process_program(uint64_t key) {
  // With variants off, the general program serves every key.
  if (!m_use_variants) return m_process;
  ++m_variant_uses;
  for (ProcessVariant &variant : m_variants) {
    if (variant.key == key) {
      // The use counter acts as the clock for eviction: a variant that is drawn with stays younger
      // than one that is not.
      variant.last_use = m_variant_uses;
      return variant.program;
    }
  }
  // A key that failed once goes straight to the general program, which spares a compile attempt on
  // every draw.
  if (std::find(m_failed_variants.begin(), m_failed_variants.end(), key) != m_failed_variants.end()) return m_process;
  const bgfx::ShaderHandle vs = bgfx::createShader(shader_memory(m_vs_text));
  const bgfx::ShaderHandle fs = bgfx::createShader(shader_memory(insert_shader_lines(m_process_text, variant_defines(key))));
  bgfx::ProgramHandle program = {};
  if (bgfx::isValid(vs) && bgfx::isValid(fs)) {
    // Here the program takes over both shaders, as they were made for this variant alone. The
    // other branch destroys whichever of the two was created.
    program = bgfx::createProgram(vs, fs, true);
  } else {
    if (bgfx::isValid(vs)) bgfx::destroy(vs);
    if (bgfx::isValid(fs)) bgfx::destroy(fs);
  }
  if (!bgfx::isValid(program)) {
    // The general program draws the same picture, only slower.
    log::cv().error("Process variant {:#x} invalid; using the general program.", key);
    if (m_failed_variants.size() < 64) m_failed_variants.push_back(key);
    return m_process;
  }
  log::cv().debug("Compiled process variant {:#x}.", key);
  // The list is searched from front to back on each draw and is kept short by dropping the variant
  // with the smallest last_use. The new variant is not in the list yet, so it cannot be the one
  // dropped.
  if (m_variants.size() >= MAX_PROCESS_VARIANTS) {
    auto oldest = std::min_element(m_variants.begin(), m_variants.end(),
                                   [](const ProcessVariant &a, const ProcessVariant &b) { return a.last_use < b.last_use; });
    // Destruction waits for the frame, so a draw recorded with it still runs.
    bgfx::destroy(oldest->program);
    m_variants.erase(oldest);
  }
  m_variants.push_back({key, program, m_variant_uses});
  return program;
}

void EffectsRenderer::set_vec4(uint32_t u, const std::array<float, 4> &v) {
  const float f[4] = {finite_or_zero(v[0]), finite_or_zero(v[1]), finite_or_zero(v[2]),
                      finite_or_zero(v[3])};
  bgfx::setUniform(m_uniforms[u], f);
}

void EffectsRenderer::set_mat3(uint32_t u, const Eigen::Matrix3d &m) {
  float f[9];
  // Written column by column, as the shader side expects: the element in row 0, column 1 goes to
  // f[3].
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) f[c * 3 + r] = finite_or_zero(float(m(r, c)));
  }
  bgfx::setUniform(m_uniforms[u], f);
}

// Blurs in two passes: horizontally from one of the sources into a, then vertically from a into b.
// Later passes read b. The views must run in that order, as the second one samples what the first
// one drew.
void EffectsRenderer::blur(const std::array<bgfx::ViewId, 2> &views, const std::array<int32_t, 2> &full_size,
                           const RenderGeometry &geometry, const std::array<const Texture *, 3> &sources,
                           float radius, Texture &a, Texture &b, bgfx::ProgramHandle pass1,
                           bgfx::ProgramHandle pass2) {
  const float full_w = float(full_size[0]), full_h = float(full_size[1]);
  const float aw = float(std::max(a.region.width, 1)), ah = float(std::max(a.region.height, 1));
  // The larger of the two ratios is sent, so the 14 extra texels are covered on the shorter side
  // too: a region of 700 x 350 gives max(1.02, 1.04) = 1.04.
  set_vec4(U_CROP_INFO, {0.0f, std::max((aw + 14.0f) / aw, (ah + 14.0f) / ah), 0.0f, 0.0f});

  const Texture *source = sources[2];
  // Picks the first source in which the radius is below 1.9 texels, which keeps the kernel small.
  // At a full width of 6000 and a radius of 3, a source 6000 wide gives 3.0 and one 3000 wide
  // gives 1.5, so the second is taken. If none is small enough, the last one stays.
  for (const Texture *s : sources) {
    if (s->width > 0 && radius / (full_w / float(s->width)) < 1.9f) {
      source = s;
      break;
    }
  }
  const float scale = full_w / float(std::max(source->width, 1));
  // The radius in source texels and the width of one texel. For the source 3000 wide of a 6000
  // image with radius 3, that is 1.5 and 2/6000 = 1/3000.
  set_vec4(U_BLUR_SETTINGS, {radius / scale, scale / full_w, 0.0f, 0.0f});
  bgfx::setTexture(0, m_uniforms[S_INPUT_0], source->handle);

  FrameBuffer fb_a;
  fb_a.prepare(a);
  BlockView va = block_view(geometry, a);
  // View settings stay with the view id from frame to frame, so each pass sets them in full rather
  // than inherit those of an earlier render.
  bgfx::setViewMode(views[0], bgfx::ViewMode::Sequential);
  bgfx::setViewRect(views[0], va.x, va.y, va.width, va.height);
  bgfx::setViewScissor(views[0], va.scissor_x, va.scissor_y, va.scissor_width, va.scissor_height);
  bgfx::setViewTransform(views[0], nullptr, va.proj);
  bgfx::setViewFrameBuffer(views[0], fb_a.handle);
  bgfx::setViewClear(views[0], bgfx::CLEAR_COLOR | bgfx::CLEAR_DEPTH, 0, 1.0f, 0);
  bgfx::setState(k_blur_state);
  m_quad.set();
  bgfx::submit(views[0], pass1, 0, bgfx::DISCARD_ALL);

  // The second pass measures the radius in texels of b, and its step sits in the third component
  // instead of the second. For b 3000 wide and a full size of 6000 x 4000, the step is 2/4000 =
  // 1/2000 of the height.
  const float t = full_w / float(std::max(b.width, 1));
  set_vec4(U_BLUR_SETTINGS, {radius / t, 0.0f, t / full_h, 0.0f});
  // The submit before this discarded the bindings, so texture, state and quad are set again for
  // the second pass.
  bgfx::setTexture(0, m_uniforms[S_INPUT_0], a.handle);
  // The first pass filled just the valid region of a, and the second needs that region to find the
  // picture. Both rectangles get it because this function serves the sharpening and the denoise
  // programs; set_detail_uniforms later sends the final ones.
  const Vec4 rect_a = region_rect(a);
  set_vec4(U_SHARPEN_TEXTURE_RECT, rect_a);
  set_vec4(U_DENOISE_TEXTURE_RECT, rect_a);
  FrameBuffer fb_b;
  fb_b.prepare(b);
  BlockView vb = block_view(geometry, b);
  bgfx::setViewRect(views[1], vb.x, vb.y, vb.width, vb.height);
  bgfx::setViewScissor(views[1], vb.scissor_x, vb.scissor_y, vb.scissor_width, vb.scissor_height);
  bgfx::setViewTransform(views[1], nullptr, vb.proj);
  bgfx::setViewMode(views[1], bgfx::ViewMode::Sequential);
  bgfx::setViewFrameBuffer(views[1], fb_b.handle);
  bgfx::setViewClear(views[1], bgfx::CLEAR_COLOR | bgfx::CLEAR_DEPTH, 0, 1.0f, 0);
  bgfx::setState(k_blur_state);
  m_quad.set();
  bgfx::submit(views[1], pass2, 0, bgfx::DISCARD_ALL);
}

// What the blocks of one render share: the effect strengths by name, the values a block
// derives that a later one needs, and what was sent that decides the process program.
struct EffectsRenderer::RenderValues {
  // A reference, so the parameters must outlive this object; render creates it on its stack and
  // drops it on return.
  const RenderParameters &params;
  std::array<float, STRENGTH_COUNT> strength{};
  float layout = 0.0f;
  float lod_fraction = 0.0f;
  Vec4 input_metadata{};
  Eigen::Matrix3d source_to_xyz;
  Eigen::Matrix3d xyz_to_source;
  std::array<float, 3> white_balance{};
  uint32_t gradients = 0;
  // Sent, as the variant choice reads them.
  std::array<Vec4, 3> wheels{};
  Eigen::Matrix3d color_effect = Eigen::Matrix3d::Identity();
  Vec4 contrast{}, effects_0{}, effect_strengths_0{}, sharpening{}, hf{};
  std::array<float, 16> lens{};
  uint32_t neutral_rows = 0;

  // Copies the strengths by index, so EffectStrength has to follow the order of params.strengths.
  explicit RenderValues(const RenderParameters &p) : params(p) {
    for (uint32_t i = 0; i < STRENGTH_COUNT; ++i) strength[i] = p.strengths[i].value;
  }
  float s(EffectStrength which) const { return strength[which]; }
};

void EffectsRenderer::set_input_uniforms(RenderValues &r, const std::array<int32_t, 2> &full_size) {
  const RenderParameters &params = r.params;
  const uint64_t debug = get_shader_debug_bits();
  // A float holds whole numbers exactly up to 2^24, so the 64 bits travel as 24 + 24 + 16.
  set_vec4(U_DEBUG_BITS, {float(debug & 0xFFFFFF), float((debug >> 24) & 0xFFFFFF), float(debug >> 48), 0.0f});
  r.source_to_xyz = params.source_to_xyz.cast<double>();
  r.xyz_to_source = color::inverse3x3(r.source_to_xyz);
  // Other formats keep layout 0. The same number goes into the variant key, so the shader is
  // compiled for the layout it is told about.
  if (params.gpu_memory_format == GPUPhotoMemoryFormat::Y16CoCg8) r.layout = 1.0f;
  if (params.gpu_memory_format == GPUPhotoMemoryFormat::Y12CoCg10) r.layout = 2.0f;
  r.input_metadata = {r.layout, r.lod_fraction, float(full_size[0]), float(full_size[1])};
  set_vec4(U_INPUT_METADATA, r.input_metadata);
  // Set before the blurs: the denoise blur works on white-balanced camera RGB.
  Vec4 wb{0.0f, 0.0f, 0.0f, 0.0f};
  const Eigen::Vector3d white = r.xyz_to_source * color::xyToXYZ(params.source_white, 1.0);
  // The gains are the reciprocal of the source white in camera RGB: a white of (0.5, 1, 0.625)
  // gives (2, 1, 1.6). A component at or near zero, or negative, gets gain 0 instead of a division
  // that blows up.
  for (int i = 0; i < 3; ++i) wb[i] = white[i] > 1e-6 ? float(1.0 / white[i]) : 0.0f;
  set_vec4(U_RAW_WB_COEF, wb);
  r.white_balance = {wb[0], wb[1], wb[2]};
}

void EffectsRenderer::run_blurs(RenderValues &r, const std::array<bgfx::ViewId, VIEWS_PER_RENDER> &views,
                                const std::array<int32_t, 2> &full_size, const std::array<const Texture *, 3> &sources,
                                AuxTextures &aux, const RenderGeometry &geometry) {
  const RenderParameters &params = r.params;
  const float detail = r.s(STRENGTH_DETAIL);
  const auto run_blur = [&](float radius, float strength, BlurCache &cache, std::array<Texture, 2> &tex,
                            bgfx::ViewId v0, bgfx::ViewId v1, bgfx::ProgramHandle p1, bgfx::ProgramHandle p2,
                            bool sharpen) {
    // Written as a negation so that NaN also skips the blur. Textures and cache are left alone,
    // and the blur can be reused when the effect is turned on again with the same settings.
    if (!(detail * radius > 0.0f && detail * strength > 0.0f)) return;
    // The white balance counts for the denoise blur alone, so moving it does not repeat the
    // sharpening blur.
    if (blur_cache_matches(cache, radius, params.orientation, geometry) &&
        cache.source_version == params.source_version && (sharpen || cache.white_balance == r.white_balance))
      return;
    // Returning before the cache is written means the next render tries again once the textures
    // exist.
    if (tex[0].dimensions == 0 || tex[1].dimensions == 0) {
      log::pipeline().warn("Blur textures not allocated; blur skipped.");
      return;
    }
    // The sharpening passes read these uniforms, but set_color_space_uniforms runs after the
    // blurs, so they are sent ahead here.
    if (sharpen) {
      set_mat3(U_SOURCE_TO_XYZ, r.source_to_xyz);
      set_vec4(U_RAW_LUM_COEF, {params.raw_lum_coef[0], params.raw_lum_coef[1], params.raw_lum_coef[2],
                                params.raw_lum_coef[3]});
      set_vec4(U_INPUT_METADATA, r.input_metadata);
    }
    blur({v0, v1}, full_size, geometry, sources, detail * radius, tex[0], tex[1], p1, p2);
    // Recorded after the passes were submitted, so the cache describes what the textures will hold
    // when this frame has run.
    cache.radius = radius;
    cache.orientation = params.orientation;
    cache.geometry = geometry;
    cache.white_balance = r.white_balance;
    cache.source_version = params.source_version;
  };
  run_blur(params.sharpening_radius, params.sharpening_strength, aux.sharpen_blur_cache, aux.sharpen_blur_textures,
           views[VIEW_SHARPEN_HOR], views[VIEW_SHARPEN_VER], m_blur_sharpen_pass1, m_blur_sharpen_pass2, true);
  run_blur(params.color_denoise_radius, params.color_denoise_strength, aux.denoise_blur_cache,
           aux.denoise_blur_textures, views[VIEW_DENOISE_HOR], views[VIEW_DENOISE_VER], m_blur_denoise_pass1,
           m_blur_denoise_pass2, false);
}

void EffectsRenderer::draw_gradient_masks(RenderValues &r, bgfx::ViewId view, const PoolSlot &slot,
                                          std::array<Texture, 3> &gradient_masks) {
  const RenderParameters &params = r.params;
  // Limited to what the buffer was created for. The result is kept in r, since set_tone_uniforms
  // and submit_main_pass decide by it whether the masks count, and so have to run later.
  r.gradients = std::min<uint32_t>(params.gradient_count, RenderParameters::k_max_gradients);
  if (r.gradients == 0) return;
  bgfx::updateDynamicVertexBuffer(
      slot.gradients, 0, bgfx::copy(params.gradients.data(), uint32_t(r.gradients * sizeof(GradientRecord))));
  // One dispatch per mask image; the shader fills every image bound, so image i is complete
  // after dispatch i whatever stays bound from the one before.
  for (uint8_t i = 0; i < 3; ++i) {
    gradient_masks[i].allocate_2d(GRADIENT_MASK_SIZE, GRADIENT_MASK_SIZE, false, bgfx::TextureFormat::RGBA16F,
                                  bgfx::TEXTURE_COMPUTE_WRITE);
    bgfx::setImage(i, gradient_masks[i].handle, 0, bgfx::Access::Write, bgfx::TextureFormat::RGBA16F);
    // The extra half protects the count when the shader cuts it to an integer: 3 is sent as 3.5
    // and reads as 3, even with a small rounding error.
    set_vec4(U_INFO, {float(r.gradients) + 0.5f, float(GRADIENT_MASK_SIZE), float(GRADIENT_MASK_SIZE), 0.0f});
    bgfx::setBuffer(4, slot.gradients, bgfx::Access::Read);
    bgfx::dispatch(view, m_pdt_gen, GRADIENT_MASK_SIZE, GRADIENT_MASK_SIZE, 1);
  }
}

void EffectsRenderer::set_white_balance_uniforms(RenderValues &r) {
  const RenderParameters &params = r.params;
  // A domain outside the known range falls back to CIECAM02 rather than being cast to an invalid
  // enum value.
  const auto domain = params.cone_domain >= 0 && params.cone_domain <= int32_t(color::CIECAM16)
                          ? color::ResponseDomain(params.cone_domain)
                          : color::CIECAM02;
  const Eigen::Matrix3d M = color::coneResponseMatrix(domain);
  const Eigen::Vector3d Ws = color::xyToXYZ(params.source_white, 1.0);
  const Eigen::Vector3d Wd = color::xyToXYZ(params.destination_white, 1.0);
  const Eigen::Vector3d lms_d = M * Wd;
  // Von Kries adaptation: each gain is the cone response of the destination white over that of the
  // source white. Equal whites give gains of 1.
  const Eigen::Vector3d gains = lms_d.cwiseQuotient(M * Ws);
  const float wbs = r.s(STRENGTH_WHITE_BALANCE);
  // The strength blends each gain with 1, so a gain of 1.4 at strength 0.5 becomes 1.2. The fourth
  // component carries what is left of the strength, here 0.5.
  const Vec4 lms_gains = {mix(1.0f, float(gains[0]), wbs), mix(1.0f, float(gains[1]), wbs),
                          mix(1.0f, float(gains[2]), wbs), 1.0f - wbs};
  log::pipeline().debug("LMS: {} {} {}", lms_gains[0], lms_gains[1], lms_gains[2]);
  set_vec4(U_LMS_GAINS, lms_gains);
  set_vec4(U_WHITEPOINT_XY_SRC_DST, {float(params.source_white.x()), float(params.source_white.y()),
                                     float(params.destination_white.x()), float(params.destination_white.y())});
  const float ws = r.s(STRENGTH_COLOR_WHEELS);
  // Turns a wheel's Lab colour into cone gains relative to the destination white. A colour equal
  // to that white gives 1, 1, 1, which process_key recognises as a wheel that does nothing.
  // Strength 0 gives the same for any colour.
  const auto wheel = [&](const Eigen::Vector3f &lab) -> Vec4 {
    const Eigen::Vector3d g = (M * color::LabToXYZ(lab.cast<double>(), Wd)).cwiseQuotient(lms_d);
    return {mix(1.0f, float(g[0]), ws), mix(1.0f, float(g[1]), ws), mix(1.0f, float(g[2]), ws), 0.0f};
  };
  r.wheels = {wheel(params.color_balance_shadows), wheel(params.color_balance_midtones),
              wheel(params.color_balance_highlights)};
  set_vec4(U_LMS_GRAD_SHADOWS, r.wheels[0]);
  set_vec4(U_LMS_GRAD_MIDTONES, r.wheels[1]);
  set_vec4(U_LMS_GRAD_HIGHLIGHTS, r.wheels[2]);
  set_mat3(U_XYZ_TO_LMS, M);
  set_mat3(U_LMS_TO_XYZ, color::inverse3x3(M));
}

void EffectsRenderer::set_color_space_uniforms(RenderValues &r) {
  const RenderParameters &params = r.params;
  color::ConeTransform cone;
  color::initDefaultConeTransform(cone);
  set_mat3(U_XYZ_TO_AMCRGB, cone.XYZ_to_amcRGB);
  set_mat3(U_AMCRGB_TO_XYZ, cone.amcRGB_to_XYZ);
  set_mat3(U_XYZ_TO_SCREEN, params.xyz_to_screen.cast<double>());
  // The blurs send these values just when the sharpening blur runs, so the main pass needs them
  // set here whether or not it did.
  set_vec4(U_RAW_LUM_COEF, {params.raw_lum_coef[0], params.raw_lum_coef[1], params.raw_lum_coef[2],
                            params.raw_lum_coef[3]});
  set_mat3(U_SOURCE_TO_XYZ, r.source_to_xyz);
  set_mat3(U_XYZ_TO_SOURCE, r.xyz_to_source);
}

void EffectsRenderer::set_highlight_color_uniform(RenderValues &r) {
  // The lightness is fixed at 1 and the setting supplies a and b. The second argument is the D65
  // white the Lab values refer to.
  const Eigen::Vector3d xyz = color::LabToXYZ(Eigen::Vector3d(1.0, r.params.hlrec_color.x(), r.params.hlrec_color.y()),
                                              Eigen::Vector3d(0.95047, 1.0, 1.08883));
  // The lower bound keeps the divisions and logarithms below finite for colours outside the
  // camera's range.
  const Eigen::Vector3d rgb = (r.xyz_to_source * xyz).cwiseMax(1e-6);
  // Red and blue relative to green, first as ratios and then as log differences: (0.5, 1, 0.25)
  // gives 0.5, 0.25, -0.693 and -1.386.
  set_vec4(U_HLREC_COLOR, {float(rgb[0] / rgb[1]), float(rgb[2] / rgb[1]), float(std::log(rgb[0]) - std::log(rgb[1])),
                           float(std::log(rgb[2]) - std::log(rgb[1]))});
}

void EffectsRenderer::set_primaries_uniform(RenderValues &r) {
  const RenderParameters &params = r.params;
  const std::array<Eigen::Vector2d, 3> p0 = {Eigen::Vector2d(0.7347, 0.2653), Eigen::Vector2d(0.1596, 0.8404),
                                             Eigen::Vector2d(0.0366, 0.0001)};
  const Eigen::Vector2d w = color::whitepointD65xy();
  const float hue[3] = {params.primary_red_hue, params.primary_green_hue, params.primary_blue_hue};
  const float sat[3] = {params.primary_red_sat, params.primary_green_sat, params.primary_blue_sat};
  const float ps = r.s(STRENGTH_PRIMARIES);
  std::array<Eigen::Vector2d, 3> p1;
  for (int i = 0; i < 3; ++i) {
    const double a = ps * hue[i];
    Eigen::Matrix2d rot;
    rot << std::cos(a), -std::sin(a), std::sin(a), std::cos(a);
    // Each primary is turned around the white point by its hue and moved along that direction by
    // its saturation. A saturation of 0.1 at full strength places it exp(0.1) = 1.105 times as far
    // out, and -0.1 brings it in to 0.905. Hue and saturation 0, or strength 0, leave it where it
    // was.
    p1[i] = w + std::exp(double(ps * sat[i])) * (rot * (p0[i] - w));
  }
  const Eigen::Vector3d white = color::whitepointD65XYZ();
  // Reads a colour as mixed from the moved primaries and expresses it in the fixed ones. With
  // unmoved primaries this is the identity up to rounding, which is why process_key compares it
  // with a tolerance.
  r.color_effect = color::inverse3x3(primaries_matrix(p0, white)) * primaries_matrix(p1, white);
  set_mat3(U_COLOR_EFFECT, r.color_effect);
}

void EffectsRenderer::set_tone_uniforms(RenderValues &r, float mean_log_luminance) {
  const RenderParameters &params = r.params;
  // Twice the logarithm is the logarithm of the square: a turning point of 1 gives 0, and 0.5
  // gives -1.386. A turning point of 0 would give minus infinity, which set_vec4 sends as 0. The
  // strength travels unblended in the last component, and process_key tests it there.
  r.contrast = {params.contrast, params.contrast_locality, 2.0f * std::log(params.contrast_turning_point),
                r.s(STRENGTH_CONTRAST)};
  set_vec4(U_CONTRAST, r.contrast);
  const float bs = r.s(STRENGTH_BEZIER);
  // The neutral values are 1, 0.25, 1 and 0.25, which is what strength 0 sends.
  set_vec4(U_BEZIER, {mix(1.0f, params.bezier[0], bs), mix(0.25f, params.bezier[1], bs),
                      mix(1.0f, params.bezier[2], bs), mix(0.25f, params.bezier[3], bs)});
  // Saturation is stored as an offset from neutral: 0.2 at strength 0.5 is sent as 1.1.
  // process_key takes a first component of exactly 1 as no change.
  r.effects_0 = {mix(1.0f, params.saturation + 1.0f, r.s(STRENGTH_SATURATION)),
                 r.s(STRENGTH_EFFECTS_0_Y) * params.effects_0_y,
                 mix(1.0f, params.white_level, r.s(STRENGTH_EXPOSURE)), 0.0f};
  set_vec4(U_EFFECTS_0, r.effects_0);
  r.effect_strengths_0 = {r.s(STRENGTH_EFFECTS_X), r.s(STRENGTH_EFFECTS_0_Y),
                          r.gradients > 0 ? r.s(STRENGTH_GRADIENTS) : 0.0f, 0.0f};
  set_vec4(U_EFFECT_STRENGTHS_0, r.effect_strengths_0);
  // Both exposures are in stops and are added before the power is taken: 1.0 and -0.5 at full
  // strength give 2^0.5, a factor of about 1.41.
  set_vec4(U_EXPOSURE_EV, {std::exp2(r.s(STRENGTH_EXPOSURE) * params.base_exposure +
                                     r.s(STRENGTH_EXPOSURE_OFFSET) * params.exposure_offset),
                           mean_log_luminance, r.s(STRENGTH_EXPOSURE_Z), params.expansion_factor});
}

void EffectsRenderer::set_detail_uniforms(RenderValues &r, const Texture &src_0, const Texture &bilateral_grid_blurred,
                                          const AuxTextures &aux) {
  const RenderParameters &params = r.params;
  const float detail = r.s(STRENGTH_DETAIL);
  const float full_w = r.input_metadata[2];
  // Without blur textures there is nothing to sharpen or denoise against.
  const bool have_sharpen = aux.sharpen_blur_textures[1].dimensions != 0;
  const bool have_denoise = aux.denoise_blur_textures[1].dimensions != 0;
  // The sharpening strength shrinks with the level drawn from: with a source 3000 wide for a full
  // width of 6000, half of it is sent. The denoise strength is sent without this scaling.
  r.sharpening = {
      detail * params.sharpening_radius,
      have_sharpen ? detail * params.sharpening_strength * float(src_0.width) / std::max(full_w, 1.0f) : 0.0f,
      detail * params.color_denoise_radius, have_denoise ? detail * params.color_denoise_strength : 0.0f};
  set_vec4(U_SHARPENING, r.sharpening);
  // Rectangles of the second-pass textures, which the main pass samples. They replace the
  // first-pass rectangles that blur may have left in these uniforms.
  set_vec4(U_SHARPEN_TEXTURE_RECT, region_rect(aux.sharpen_blur_textures[1]));
  set_vec4(U_DENOISE_TEXTURE_RECT, region_rect(aux.denoise_blur_textures[1]));
  set_vec4(U_BG_CORRECTION, {params.bilateral_grid_sample_correction_factor.x(),
                             params.bilateral_grid_sample_correction_factor.y(), 0.0f, 0.0f});
  const float hs = r.s(STRENGTH_HOMOMORPHIC);
  // One strength scales the three effects, so at 0 they are off together. The last component is
  // the depth of the grid, not an effect.
  r.hf = {hs * params.hf_texture_boost, hs * params.hf_denoise, hs * params.hf_hist_eq,
          float(bilateral_grid_blurred.depth)};
  set_vec4(U_HF, r.hf);
  set_vec4(U_HLREC_PARAMS, {params.hlrec_clip_threshold, params.hlrec_smoothness, params.hlrec_segment_based, 0.0f});
}

void EffectsRenderer::set_lens_uniform(RenderValues &r) {
  const auto &d = r.params.distortion.terms;
  const auto &v = r.params.vignetting.terms;
  const auto &t = r.params.tca.terms;
  // process_key reads these by position: distortion in 0 to 4, vignetting in 5 to 7, chromatic
  // aberration in 8 to 13. Moving a term here means moving its test there. The values are cleaned
  // before they are stored, as this uniform bypasses set_vec4.
  const float lens[16] = {d[0], d[1], d[2], d[3], d[4], v[0], v[1], v[2],
                          t[0], t[1], t[2], t[3], t[4], t[5], 0.0f, r.params.max_valid_r};
  for (int i = 0; i < 16; ++i) r.lens[i] = finite_or_zero(lens[i]);
  bgfx::setUniform(m_uniforms[U_LENSCORR], r.lens.data(), 4);
}

// Curves: rows 0-5, tightly packed, and at texel (0, 6) a bit per neutral row, so the shader
// skips those steps.
void EffectsRenderer::upload_curves(RenderValues &r, const PoolSlot &slot) {
  const RenderParameters &params = r.params;
  // The memory passes to bgfx with the texture update and is released there, so there is nothing
  // to free here.
  const bgfx::Memory *mem = bgfx::alloc(CURVE_TEXTURE_WIDTH * CURVE_TEXTURE_HEIGHT * sizeof(float));
  // Zeroes the whole texture, since below just rows 0 to 5 and one texel of row 6 are written.
  std::memset(mem->data, 0, mem->size);
  // The row order is shared with the neutral test below and with process_key, which asks for rows
  // 1 to 5 by number.
  const CurveTable *tables[6] = {&params.smart_curve_table, &params.contrast_table, &params.homomorphic_table,
                                 &params.hue_hue_table,     &params.hue_sat_table,  &params.hue_lum_table};
  float *rows = reinterpret_cast<float *>(mem->data);
  for (int row = 0; row < 6; ++row) {
    for (uint32_t i = 0; i < CURVE_TEXTURE_WIDTH; ++i) {
      rows[row * CURVE_TEXTURE_WIDTH + i] = finite_or_zero(tables[row]->data[i]);
    }
  }
  r.neutral_rows = 0;
  for (int row = 0; row < 6; ++row) {
    bool neutral = true;
    for (uint32_t i = 0; i < CURVE_TEXTURE_WIDTH && neutral; ++i) {
      const float identity = float(i) / float(CURVE_TEXTURE_WIDTH - 1);
      // What a row without effect looks like: rows 0 and 1 map a value to itself, rows 2 and 3 add
      // 0, and rows 4 and 5 multiply by 1. The test runs on the cleaned values that are uploaded,
      // and ends at the first texel that differs.
      const float expected = row <= 1 ? identity : row == 2 || row == 3 ? 0.0f : 1.0f;
      neutral = std::abs(rows[row * CURVE_TEXTURE_WIDTH + i] - expected) <= 1e-5f;
    }
    if (neutral) r.neutral_rows |= 1u << row;
  }
  // If rows 0 and 2 are neutral, this texel holds 1 + 4 = 5. Six bits give at most 63, which a
  // float holds exactly.
  rows[6 * CURVE_TEXTURE_WIDTH] = float(r.neutral_rows);
  bgfx::updateTexture2D(slot.curves, 0, 0, 0, 0, CURVE_TEXTURE_WIDTH, CURVE_TEXTURE_HEIGHT, mem);
}

// The stages this render uses, from the values the uniforms carry (finite, as sent); a stage
// left out computes exactly its neutral result in the general program.
uint64_t EffectsRenderer::process_key(const RenderValues &r, const Texture &bilateral_grid_blurred,
                                      const Texture &bilateral_grid_cumsum, const Texture &highlight_ratios) const {
  // Cleans the values as set_vec4 does, so the choice rests on what the shader receives. A NaN
  // strength, for example, counts as 0 here too.
  const auto fin = [](const Vec4 &x) {
    return Vec4{finite_or_zero(x[0]), finite_or_zero(x[1]), finite_or_zero(x[2]), finite_or_zero(x[3])};
  };
  const Vec4 es = fin(r.effect_strengths_0), sh = fin(r.sharpening), h = fin(r.hf), ct = fin(r.contrast),
             e0 = fin(r.effects_0);
  // Masks can change an effect locally even where its global value is neutral, so with masks in
  // use the stages they can drive stay in.
  const bool masks = es[2] > 0.0f;
  const auto neutral = [&](int row) { return (r.neutral_rows & (1u << row)) != 0; };
  const std::array<float, 16> &L = r.lens;
  bool on[F_COUNT] = {};
  on[F_LOD_MIX] = finite_or_zero(r.lod_fraction) != 0.0f;
  // The neutral terms are 1, 0, 0 for each of the two channels. The tests for distortion (1, 0, 0,
  // 0, 0) and vignetting (three zeros) work the same way and are exact, so the smallest correction
  // keeps its stage.
  on[F_TCA] = L[8] != 1.0f || L[9] != 0.0f || L[10] != 0.0f || L[11] != 1.0f || L[12] != 0.0f || L[13] != 0.0f;
  on[F_DISTORTION] = L[0] != 1.0f || L[1] != 0.0f || L[2] != 0.0f || L[3] != 0.0f || L[4] != 0.0f;
  on[F_VIGNETTING] = L[5] != 0.0f || L[6] != 0.0f || L[7] != 0.0f;
  on[F_MASKS] = masks;
  on[F_HLREC] = m_process_version >= 2 && es[0] != 0.0f;
  on[F_HLREC_MAP] = on[F_HLREC] && bgfx::isValid(highlight_ratios.handle);
  on[F_DENOISE] = masks || sh[3] > 0.0f;
  on[F_SHARPEN] = masks || sh[1] != 0.0f;
  // Depends on the texture being there and not on a strength: while the grid is not ready the
  // stage is left out, and the key changes once it arrives.
  on[F_GRID] = m_process_version >= 3 && bgfx::isValid(bilateral_grid_blurred.handle);
  on[F_HF_DENOISE] = on[F_GRID] && (h[1] > 0.0f || masks);
  on[F_HISTEQ] = m_process_version >= 3 && h[2] > 0.0f && bgfx::isValid(bilateral_grid_cumsum.handle);
  on[F_CONTRAST] = ct[3] > 0.0f && (!neutral(1) || masks);
  // The logarithmic tone step is shared by several stages, so it stays as long as one of them or a
  // non-neutral row 2 needs it. It has to be worked out after them.
  on[F_TONE_LOG] = on[F_GRID] || on[F_HISTEQ] || on[F_CONTRAST] || !neutral(2);
  on[F_WHEELS] = !near_vec3(fin(r.wheels[0]), 1, 1, 1) || !near_vec3(fin(r.wheels[1]), 1, 1, 1) ||
                 !near_vec3(fin(r.wheels[2]), 1, 1, 1);
  // The hue tables count when their strength is positive and at least one of the three rows does
  // something.
  const bool style = e0[1] > 0.0f && !(neutral(3) && neutral(4) && neutral(5));
  bool identity = true;
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) {
      identity =
          identity && std::abs(finite_or_zero(float(r.color_effect(row, c))) - (row == c ? 1.0f : 0.0f)) <= 1e-6f;
    }
  }
  // One stage covers saturation, hue tables and primaries, so a single one of them in use is
  // enough to keep it.
  on[F_COLOR] = masks || e0[0] != 1.0f || style || !identity;
  uint32_t features = 0;
  for (uint32_t f = 0; f < F_COUNT; ++f) features |= on[f] ? 1u << f : 0u;
  return variant_key(features, int(r.layout), r.neutral_rows);
}

void EffectsRenderer::submit_main_pass(const RenderValues &r, bgfx::ViewId v, const MainPassTextures &t,
                                       const FrameBuffer &dst_fb, const Texture &target, const RenderGeometry &geometry,
                                       uint64_t key) {
  const int32_t tw = target.width, th = target.height;
  bgfx::setViewMode(v, bgfx::ViewMode::Sequential);
  bgfx::setViewClear(v, bgfx::CLEAR_COLOR | bgfx::CLEAR_DEPTH, 0, 1.0f, 0);
  bgfx::setViewRect(v, 0, 0, uint16_t(tw), uint16_t(th));
  float view_matrix[16], proj[16] = {}, model[16];
  // The product applies to a point from right to left: orientation first, then the crop transform.
  const Matrix4d model_d = geometry.crop_transform * geometry.orient;
  for (int i = 0; i < 16; ++i) {
    view_matrix[i] = float(geometry.view.matrix.data()[i]);
    model[i] = float(model_d.data()[i]);
  }
  // Maps pixels centred on the origin to clip space: for a target 2000 wide, x = 1000 lands on 1.
  // The negative y factor puts the top of the picture at the top.
  proj[0] = 2.0f / float(std::max(tw, 1));
  proj[5] = -2.0f / float(std::max(th, 1));
  proj[15] = 1.0f;
  bgfx::setViewTransform(v, view_matrix, proj);
  bgfx::setViewFrameBuffer(v, dst_fb.handle);
  bgfx::setTransform(model);
  {
    // The view can be projective, so the corners are divided by w to get plain coordinates for the
    // shader's crop test.
    const auto to_view = [&](const Eigen::Vector2d &p) {
      const Eigen::Vector4d q = geometry.view.matrix * Eigen::Vector4d(p.x(), p.y(), 0.0, 1.0);
      return Eigen::Vector2d(q.x() / q.w(), q.y() / q.w());
    };
    const Eigen::Vector2d c0 = to_view(geometry.crop_min), c1 = to_view(geometry.crop_max);
    set_vec4(U_CROP, {float(c0.x()), float(c0.y()), float(c1.x()), float(c1.y())});
  }
  set_vec4(U_CROP_INFO, {geometry.crop_value, 1.01f, 0.0f, 0.0f});
  set_vec4(U_INPUT_METADATA, r.input_metadata);

  bgfx::setTexture(0, m_uniforms[S_INPUT_0], t.src_0.handle);
  bgfx::setTexture(1, m_uniforms[S_INPUT_1], t.src_1.handle);
  bgfx::setTexture(2, m_uniforms[S_BLUR_SHARPEN], t.aux.sharpen_blur_textures[1].handle);
  bgfx::setTexture(3, m_uniforms[S_BLUR_DENOISE], t.aux.denoise_blur_textures[1].handle);
  bgfx::setTexture(4, m_uniforms[S_CURVES], t.curves);
  // A missing map still gets its stage, which then reads as empty (the shader's test).
  bgfx::setTexture(5, m_uniforms[S_HIGHLIGHT_RATIOS], t.highlight_ratios.handle);
  if (!bgfx::isValid(t.highlight_ratios.handle)) log::cv().warn("No highlight recovery. It's not ready...");
  bgfx::setTexture(6, m_uniforms[S_GRID_BLURRED], t.bilateral_grid_blurred.handle);
  if (!bgfx::isValid(t.bilateral_grid_blurred.handle)) log::cv().warn("No homomorphic filtering. It's not ready...");
  bgfx::setTexture(7, m_uniforms[S_GRID_CUMSUM], t.bilateral_grid_cumsum.handle);
  if (!bgfx::isValid(t.bilateral_grid_cumsum.handle)) {
    log::cv().warn("No histogram equalization filtering. It's not ready...");
  }
  for (uint8_t i = 0; i < 3; ++i) {
    // Without gradients the masks may not be allocated, so the source texture fills stages 8 to 10
    // and they have something valid bound.
    bgfx::setTexture(8 + i, m_uniforms[S_PDT_0 + i], r.gradients > 0 ? t.gradient_masks[i].handle : t.src_0.handle);
  }
  bgfx::setState(k_main_state);
  m_quad.set();
  bgfx::submit(v, process_program(key), 0, bgfx::DISCARD_ALL);

  // A large target runs its frame at once instead of queuing behind further renders; everything
  // recorded so far runs with it, and nothing is presented. The product is taken in 64 bits,
  // because 50000 x 50000 already exceeds an int32.
  if (uint64_t(tw) * uint64_t(th) > IMMEDIATE_FRAME_PIXELS) {
    bgfx::frame(bgfx::FRAME_NO_FLIP);
    const bgfx::Stats *stats = bgfx::getStats();
    for (uint16_t i = 0; stats != nullptr && i < stats->numViews; ++i) {
      if (g_immediate_view_stats.size() >= k_max_view_stats) break;
      // The entries are copied, because bgfx reuses its statistics for the next frame.
      g_immediate_view_stats.push_back(stats->viewStats[i]);
    }
  }
}

Result<void> EffectsRenderer::render(const std::array<bgfx::ViewId, VIEWS_PER_RENDER> &views,
                                     const std::array<int32_t, 2> &full_size, const Texture &src_0,
                                     const Texture &src_1, const Texture &src_2, float lod_fraction,
                                     const Texture &, const Texture &bilateral_grid_blurred,
                                     const Texture &bilateral_grid_cumsum, const Texture &highlight_ratios,
                                     float mean_log_luminance, FrameBuffer &dst_fb, AuxTextures &aux,
                                     std::array<Texture, 3> &gradient_masks, Texture &target,
                                     const RenderParameters &params, const RenderGeometry &geometry) {
  if (!m_initialized) {
    // Returns the stored reason if init failed, so the caller sees which shader or texture was at
    // fault, and a general error if init was never run.
    return m_init_error ? *m_init_error : Error("gpu", "EffectsRenderer not initialized");
  }
  CV_ASSERT(bgfx::isValid(src_0.handle) && bgfx::isValid(src_1.handle), "No source data prepared");
  dst_fb.prepare(target);
  CV_ASSERT(bgfx::isValid(dst_fb.handle), "No render target framebuffer prepared");
  CV_ASSERT(bgfx::isValid(dst_fb.attachments[0].texture_handle), "No render target texture prepared");
  // The slot follows from the first view id, so renders recorded into the same frame need view
  // ranges that lead to different slots.
  const uint32_t pool_slot = EffectsRenderer::pool_slot(views[0]);
  CV_ASSERT(pool_slot < RESOURCE_POOL_SIZE, "View number too high");
  const PoolSlot &slot = m_pool[pool_slot];

  // Uniforms are set block by block, in the order the passes that read them are submitted.
  RenderValues r(params);
  // Must be set before set_input_uniforms, which packs it into the metadata vector that the blurs
  // and the main pass send again.
  r.lod_fraction = lod_fraction;
  set_input_uniforms(r, full_size);
  run_blurs(r, views, full_size, {&src_0, &src_1, &src_2}, aux, geometry);
  draw_gradient_masks(r, views[VIEW_PDT], slot, gradient_masks);
  set_white_balance_uniforms(r);
  set_color_space_uniforms(r);
  set_highlight_color_uniform(r);
  set_primaries_uniform(r);
  set_tone_uniforms(r, mean_log_luminance);
  set_detail_uniforms(r, src_0, bilateral_grid_blurred, aux);
  set_lens_uniform(r);
  upload_curves(r, slot);
  // Reads values stored by the tone, detail, lens, wheel, primaries and curve blocks, so it has to
  // come after them; called earlier, it would see their defaults and leave out stages in use.
  const uint64_t key = process_key(r, bilateral_grid_blurred, bilateral_grid_cumsum, highlight_ratios);
  const MainPassTextures textures{src_0,           src_1, aux, slot.curves, highlight_ratios, bilateral_grid_blurred,
                                  bilateral_grid_cumsum, gradient_masks};
  submit_main_pass(r, views[VIEW_MAIN], textures, dst_fb, target, geometry, key);
  return {};
}

}  // namespace corvane::gpu
