// What the effects renderer records on the no-op back end: programs, views, pool slots,
// uniforms and bindings, and how it fails without shaders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "corvane/color/ChromaticAdaptation.h"
#include "corvane/color/Conversions.h"
#include "base/log.h"
#include "corvane/gpu/EffectsRenderer.h"
#include "corvane/gpu/ShaderDebugBits.h"
#include "effects_renderer_support.h"
#include "platform/gfx/recording.h"
#include "support/log_capture.h"

namespace {

using corvane::gpu::EffectsRenderer;
using gfx::noop::RecordedItem;
using gfx::noop::recording;
using pm_test::RenderSetup;
using Floats = std::vector<float>;
namespace fs = std::filesystem;

// The MissingOrEmptyShader test copies these files into a scratch folder, leaving out or emptying
// one of them, so a shader that init starts to need must be added here or each of that test's
// cases would fail on the wrong file.
const char *const k_effect_shaders[] = {"vs.bin", "fs_process.bin", "fs_process_v2.bin", "fs_process_v3.bin",
                                        "process_body.glsl",         "fs_blur_sharpen_pass1.bin", "fs_blur_sharpen_pass2.bin",
                                        "fs_blur_denoise_pass1.bin", "fs_blur_denoise_pass2.bin", "cs_pdt_gen.bin"};

// Starts bgfx with its no-op back end for each test. Draws and dispatches reach the recorder
// instead of a GPU, and the tests read them back with run_frame and the lookup helpers below.
class EffectsRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared so that a value set in the developer's shell cannot choose another process shader
    // than the default.
    unsetenv("PM_PROCESS_VERSION");
    bgfx::Init init;
    init.type = bgfx::RendererType::Noop;
    // A fatal failure here makes gtest skip the test body, so no test runs against a bgfx that did
    // not start.
    ASSERT_TRUE(bgfx::init(init));
    pm_test::use_project_shaders();
  }
  void TearDown() override {
    // The shader root and debug bits are global settings that outlast a fixture, so they are reset
    // before the next test.
    corvane::gpu::set_shader_root("");
    corvane::gpu::set_shader_debug_bits(0);
    bgfx::shutdown();
  }

  // Items recorded by the frame that runs now, from the given one on.
  static std::vector<RecordedItem> run_frame() {
    // The recording keeps growing from frame to frame, so the old count marks where this frame's
    // items begin. Items of a frame that ran earlier, such as one started inside render, lie
    // before the mark and are not returned.
    const size_t before = recording().items.size();
    bgfx::frame();
    return {recording().items.begin() + ptrdiff_t(before), recording().items.end()};
  }
  // The pointers refer into the given vector, which must outlive them. With a temporary, as in
  // on_view(run_frame(), 2), only the size may be used afterwards.
  static std::vector<const RecordedItem *> on_view(const std::vector<RecordedItem> &items, bgfx::ViewId v) {
    std::vector<const RecordedItem *> out;
    for (const RecordedItem &i : items) {
      if (i.view == v) out.push_back(&i);
    }
    return out;
  }
  // The sole item on the view, by default 5: the last of the six views that RenderSetup::render
  // hands out from first_view 0. For another first view pass first_view + 5, such as 95 for 90.
  static const RecordedItem &main_pass(const std::vector<RecordedItem> &items, bgfx::ViewId v = 5) {
    const auto found = on_view(items, v);
    EXPECT_EQ(found.size(), 1u);
    // A function that returns a value cannot use ASSERT, so a wrong count is reported above and an
    // empty item keeps the returned reference valid.
    static RecordedItem empty;
    return found.empty() ? empty : *found[0];
  }
  // Handle of the first sampled texture on the stage; image and buffer bindings on the same stage
  // number are passed over. An invalid result means either no binding at all or one recorded with
  // an invalid handle.
  static uint16_t texture_at(const RecordedItem &item, uint8_t stage) {
    for (const auto &b : item.bindings) {
      if (b.stage == stage && b.kind == gfx::noop::RecordedBinding::Kind::Texture) return b.handle;
    }
    return gfx::kInvalidHandle;
  }

  // As a fixture member it is destroyed after TearDown, thus after bgfx::shutdown; a RenderSetup
  // local to a test body is gone before that.
  EffectsRenderer renderer_;
};

// Compares element by element with an absolute tolerance; 0 demands equal values. The size check
// ends only this helper, so the calling test goes on after a mismatch.
void expect_near(const Floats &actual, const Floats &expected, float tolerance, const std::string &name) {
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << name << "[" << i << "]";
  }
}

// Flattens a matrix column by column, the order in which the 3x3 uniforms are expected. Rows (0.6,
// 0.3, 0.1), (0.25, 0.7, 0.05), (0.02, 0.1, 0.9) become 0.6, 0.25, 0.02, 0.3, 0.7, 0.1, 0.1, 0.05,
// 0.9.
Floats column_order(const Eigen::Matrix3d &m) {
  Floats f;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) f.push_back(float(m(r, c)));
  }
  return f;
}

// The variable is looked up at each call, so changing it between calls is enough. The whole value
// counts: "12" gives the default version 3, not version 1.
TEST_F(EffectsRendererTest, ProcessShaderFollowsTheEnvironment) {
  const struct {
    const char *value;  // null: unset
    const char *shader;
  } cases[] = {{nullptr, "fs_process_v3.bin"}, {"1", "fs_process.bin"}, {"2", "fs_process_v2.bin"},
               {"3", "fs_process_v3.bin"},   {"12", "fs_process_v3.bin"}, {"", "fs_process_v3.bin"}};
  for (const auto &c : cases) {
    if (c.value) {
      setenv("PM_PROCESS_VERSION", c.value, 1);
    } else {
      unsetenv("PM_PROCESS_VERSION");
    }
    EXPECT_STREQ(EffectsRenderer::process_shader_name(), c.shader) << (c.value ? c.value : "unset");
  }
  unsetenv("PM_PROCESS_VERSION");
}

// Each case spoils one file of a full shader set, then checks that init reports it once and that
// later renders return the same error.
TEST_F(EffectsRendererTest, MissingOrEmptyShaderFailsInitAndEveryRenderWithoutThrowing) {
  const fs::path dir = fs::path(testing::TempDir()) / "pm_effects_shaders";
  const struct {
    const char *file;
    bool empty;  // else missing
    const char *shader;  // the one the log names
  } cases[] = {{"fs_blur_denoise_pass2.bin", false, "fs_blur_denoise_pass2.bin"},
               {"vs.bin", true, "vs.bin"},
               {"cs_pdt_gen.bin", false, "cs_pdt_gen.bin"},
               {"process_body.glsl", false, "fs_process_v3.bin"}};
  for (const auto &c : cases) {
    // Starting from an empty folder puts back the file spoiled by the case before and clears what
    // an aborted earlier run may have left.
    fs::remove_all(dir);
    fs::create_directories(dir / "glsl");
    for (const char *name : k_effect_shaders) {
      if (std::string(name) == c.file && !c.empty) continue;
      if (std::string(name) == c.file) {
        // Opening the stream creates a file of zero length, and the temporary closes it at the end
        // of the statement.
        std::ofstream(dir / "glsl" / name);
      } else {
        fs::copy_file(fs::path(PM_SOURCE_DIR) / "res/corvane/shaders/glsl" / name, dir / "glsl" / name);
      }
    }
    corvane::gpu::set_shader_root(dir.string());
    pm_test::LogCapture capture(corvane::log::cv());
    // A fresh renderer for each case, so no state from an earlier failed init can affect the
    // result.
    EffectsRenderer renderer;
    const corvane::Result<void> init = renderer.init();
    ASSERT_TRUE(init.is_error()) << c.file;
    EXPECT_STREQ(init.error().category, "filesystem");
    EXPECT_FALSE(renderer.initialized());
    const auto critical = capture.texts(spdlog::level::critical);
    // Exactly one message, even when the spoiled file is process_body.glsl: that one is reported
    // under the name of the process shader, fs_process_v3.bin.
    ASSERT_EQ(critical.size(), 1u) << c.file;
    EXPECT_EQ(critical[0], std::string("Could not load shader: ") + c.shader);

    RenderSetup setup(64, 32);
    // Rendering twice shows that the failure is lasting: both calls give back the message of init
    // and leave the log as it was.
    for (int i = 0; i < 2; ++i) {
      const corvane::Result<void> r = setup.render(renderer);
      ASSERT_TRUE(r.is_error());
      EXPECT_EQ(r.error().message, init.error().message);
    }
    EXPECT_EQ(capture.texts(spdlog::level::critical).size(), 1u) << "renders log nothing new";
  }
  fs::remove_all(dir);
}

// Object counts must be the same after repeated inits; objects left behind by one init would raise
// them with every round.
TEST_F(EffectsRendererTest, RunningInitAgainReleasesThePreviousObjects) {
  ASSERT_TRUE(renderer_.init().has_value());
  // bgfx carries out creation and destruction when a frame runs, so the counts are read only after
  // one.
  bgfx::frame();
  // Copied by value, because getStats returns a pointer to a structure that later frames update.
  const bgfx::Stats first = *bgfx::getStats();
  // Lower bounds only: they make sure that the counters really count, since the comparisons below
  // would also hold if all were zero.
  EXPECT_GE(first.numPrograms, 6);
  EXPECT_GE(first.numUniforms, 45);
  EXPECT_GE(first.numTextures, 16);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(renderer_.init().has_value());
    bgfx::frame();
  }
  const bgfx::Stats *again = bgfx::getStats();
  EXPECT_EQ(again->numPrograms, first.numPrograms);
  EXPECT_EQ(again->numUniforms, first.numUniforms);
  EXPECT_EQ(again->numTextures, first.numTextures);
  EXPECT_EQ(again->numDynamicVertexBuffers, first.numDynamicVertexBuffers);
  EXPECT_EQ(again->numVertexBuffers, first.numVertexBuffers);
  EXPECT_EQ(again->numShaders, first.numShaders);
}

// Renders a default model and compares the main pass with values worked out here independently,
// then checks the texture stages and which views ran.
TEST_F(EffectsRendererTest, DefaultStrengthsSendTheDocumentedUniforms) {
  ASSERT_TRUE(renderer_.init().has_value());
  RenderSetup setup(64, 32);
  // Values unlike one another, so that a swapped or dropped parameter shows up in the uniforms.
  setup.params.expansion_factor = 1.25f;
  setup.params.source_to_xyz << 0.6f, 0.3f, 0.1f, 0.25f, 0.7f, 0.05f, 0.02f, 0.1f, 0.9f;
  setup.params.bilateral_grid_sample_correction_factor = {0.9f, 0.8f};
  // Three fields starting at bits 0, 24 and 48 hold 7, 5 and 3; they arrive as the first three
  // floats of u_debug_bits, lowest field first.
  corvane::gpu::set_shader_debug_bits((uint64_t(3) << 48) | (uint64_t(5) << 24) | 7);
  ASSERT_TRUE(setup.render(renderer_).has_value());
  const auto items = run_frame();
  const RecordedItem &m = main_pass(items);
  const auto &u = m.uniforms;
  EXPECT_EQ(m.state, 0x000000000656500Full);

  const double ln_half = std::log(0.5);
  const Eigen::Matrix3d src = setup.params.source_to_xyz.cast<double>();
  // The source white in camera RGB, at luminance 1. The white-balance coefficients are the
  // reciprocals of its channels, so a pixel of that colour is scaled to (1, 1, 1).
  const Eigen::Vector3d white = color::inverse3x3(src) * color::xyToXYZ(setup.params.source_white, 1.0);
  // Some entries come from the set-up: -1.5 in u_exposure_EV is the argument that
  // RenderSetup::render passes, and 1.25 is the expansion factor set above. The leading 1 there is
  // 2 to the power of 0.
  const std::map<std::string, Floats> expected = {
      {"u_debug_bits", {7, 5, 3, 0}},
      {"u_crop_info", {0.5f, 1.01f, 0, 0}},
      {"u_input_metadata", {0, 0, 64, 32}},
      {"u_exposure_EV", {1, -1.5f, 1, 1.25f}},
      {"u_LMS_gains", {1, 1, 1, 0}},
      {"u_whitepoint_xy_src_dst", {0.3127266f, 0.3290231f, 0.3127266f, 0.3290231f}},
      {"u_LMS_grad_shadows", {1, 1, 1, 0}},
      {"u_LMS_grad_midtones", {1, 1, 1, 0}},
      {"u_LMS_grad_highlights", {1, 1, 1, 0}},
      {"u_amcRGB_to_XYZ", {0.83513f, 0.23092f, -0.15847f, 0.03500f, 0.58654f, -0.52166f, 0.13781f, 0.20445f, 1.86754f}},
      {"u_XYZ_to_screen", column_order(color::inverse3x3(color::sRGBToXYZMatrix()))},
      {"u_source_to_XYZ", column_order(src)},
      {"u_XYZ_to_source", column_order(color::inverse3x3(src))},
      {"u_XYZ_to_LMS", column_order(color::coneResponseMatrix(color::CIECAM02))},
      {"u_RAW_lum_coef", {0.15f, 0.8f, 0.05f, 0}},
      {"u_RAW_wb_coef", {float(1 / white[0]), float(1 / white[1]), float(1 / white[2]), 0}},
      {"u_color_effect", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"u_contrast", {0, 0.25f, float(2 * ln_half), 1}},
      {"u_bezier", {1, 0.25f, 1, 0.25f}},
      {"u_effects_0", {1, 1, 1, 0}},
      {"u_effect_strengths_0", {1, 1, 0, 0}},
      {"u_sharpening", {1, 0.2f, 4, 0.8f}},
      {"u_sharpen_texture_rect", {0, 0, 1, 1}},
      {"u_denoise_texture_rect", {0, 0, 1, 1}},
      {"u_bilateral_grid_sample_correction_factor", {0.9f, 0.8f, 0, 0}},
      {"u_hf", {0, 0, 0, 0}},
      {"u_hlrec_params", {0.995f, 0.75f, 0.5f, 0}},
      {"u_lenscorr", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 16}},
  };
  for (const auto &[name, values] : expected) {
    // Checked first, so that a uniform that was not sent ends the test with its name instead of an
    // exception from at().
    ASSERT_TRUE(u.count(name)) << name;
    expect_near(u.at(name), values, 2e-5f, name);
  }
  // The crop of an unrotated full image in view pixels, centred on 0.
  expect_near(u.at("u_crop"), {-32, -16, 32, 16}, 1e-4f, "u_crop");
  // Neutral highlight colour: its ratios in camera RGB.
  const Eigen::Vector3d hl = color::inverse3x3(src) * Eigen::Vector3d(0.95047, 1.0, 1.08883);
  // Order of the four values: red over green, blue over green, then the natural logarithms of
  // these two.
  expect_near(u.at("u_hlrec_color"),
              {float(hl[0] / hl[1]), float(hl[2] / hl[1]), float(std::log(hl[0] / hl[1])), float(std::log(hl[2] / hl[1]))},
              1e-4f, "u_hlrec_color");
  // Covers the uniforms that the table leaves out as well: a NaN or infinity in one of them fails
  // here.
  for (const auto &[name, values] : u) {
    for (float v : values) {
      EXPECT_TRUE(std::isfinite(v)) << name;
    }
  }
  // Samplers: sources, blur results, curves; grid and map textures unbound but staged.
  EXPECT_EQ(texture_at(m, 0), setup.src[0].handle.idx);
  EXPECT_EQ(texture_at(m, 1), setup.src[1].handle.idx);
  // Element 1 holds the finished blur: the second pass reads element 0, so the main pass has to
  // sample the other one.
  EXPECT_EQ(texture_at(m, 2), setup.aux.sharpen_blur_textures[1].handle.idx);
  EXPECT_EQ(texture_at(m, 3), setup.aux.denoise_blur_textures[1].handle.idx);
  // The curve texture belongs to the renderer's pool slot and not to the set-up, so there is no
  // handle to compare with and only its validity is checked.
  EXPECT_NE(texture_at(m, 4), gfx::kInvalidHandle);
  for (uint8_t stage = 5; stage < 8; ++stage) {
    EXPECT_EQ(texture_at(m, stage), gfx::kInvalidHandle) << int(stage);
  }
  // Without gradients the three mask stages carry the full-size source; with gradients they carry
  // the masks, as the gradient test below checks.
  for (uint8_t stage = 8; stage < 11; ++stage) {
    EXPECT_EQ(texture_at(m, stage), setup.src[0].handle.idx) << int(stage);
  }
  // Both blurs ran, two passes each, before the main pass.
  EXPECT_EQ(on_view(items, 0).size(), 1u);
  EXPECT_EQ(on_view(items, 1).size(), 1u);
  EXPECT_EQ(on_view(items, 2).size(), 1u);
  EXPECT_EQ(on_view(items, 3).size(), 1u);
  // View 4 is the one for the gradient mask dispatches, and this model has no gradients.
  EXPECT_TRUE(on_view(items, 4).empty());
}

// The model is given real adjustments, so neutral uniforms can only come from the zero strengths.
TEST_F(EffectsRendererTest, EveryStrengthZeroSendsNeutralValuesAndRunsNoBlur) {
  ASSERT_TRUE(renderer_.init().has_value());
  RenderSetup setup(64, 32);
  setup.model.base_exposure.value = 2.0f;
  setup.model.saturation.value = 0.5f;
  setup.model.white_level.value = 1.5f;
  setup.model.source_illuminant.xy = Eigen::Vector2d(0.4476, 0.4074);
  setup.model.bezier = {0.5f, 0.1f, 2.0f, 0.5f};
  setup.model.linear_gradients.resize(1);
  // Needed after the changes above: the renderer is handed the parameters, not the model.
  setup.fill();
  setup.set_all_strengths(0.0f);
  ASSERT_TRUE(setup.render(renderer_).has_value());
  const auto items = run_frame();
  const auto &u = main_pass(items).uniforms;
  // The fourth component is 1 minus the white-balance strength: 1 here, and 0 in the test with
  // default strengths.
  expect_near(u.at("u_LMS_gains"), {1, 1, 1, 1}, 1e-6f, "u_LMS_gains");
  expect_near(u.at("u_bezier"), {1, 0.25f, 1, 0.25f}, 1e-6f, "u_bezier");
  expect_near(u.at("u_effects_0"), {1, 0, 1, 0}, 1e-6f, "u_effects_0");
  // The exposure of 2 is multiplied by the strength before the power is taken: 2 to the power of 0
  // is 1.
  EXPECT_EQ(u.at("u_exposure_EV")[0], 1.0f);
  expect_near(u.at("u_sharpening"), {0, 0, 0, 0}, 0.0f, "u_sharpening");
  expect_near(u.at("u_effect_strengths_0"), {0, 0, 0, 0}, 0.0f, "u_effect_strengths_0");
  expect_near(u.at("u_color_effect"), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6f, "u_color_effect");
  for (bgfx::ViewId v = 0; v < 4; ++v) {
    EXPECT_TRUE(on_view(items, v).empty()) << v;
  }
}

// Exposure is scaled in stops, while the white-balance gains are blended linearly with 1. The
// cases use different cone domains to show that gains and matrix follow the domain.
TEST_F(EffectsRendererTest, ExposureAndWhiteBalanceFollowTheirStrengths) {
  ASSERT_TRUE(renderer_.init().has_value());
  const Eigen::Vector2d a_xy(0.4476, 0.4074), d50_xy(0.3457, 0.3585);
  const struct {
    float base_exposure, s1, s3;
    int32_t domain;
  } cases[] = {{1.5f, 1.0f, 1.0f, 2}, {1.5f, 0.5f, 0.25f, 4}, {-3.0f, 1.0f, 0.5f, 0}};
  for (const auto &c : cases) {
    RenderSetup setup(64, 32);
    setup.model.base_exposure.value = c.base_exposure;
    setup.model.cone_domain = color::ResponseDomain(c.domain);
    setup.model.source_illuminant.xy = a_xy;
    setup.model.destination_illuminant = d50_xy;
    setup.fill();
    // Set directly on the parameters after fill, which takes the adjustments from the model and
    // leaves the strengths alone.
    setup.params.strengths[corvane::STRENGTH_EXPOSURE].value = c.s1;
    setup.params.strengths[corvane::STRENGTH_WHITE_BALANCE].value = c.s3;
    pm_test::LogCapture capture(corvane::log::pipeline());
    ASSERT_TRUE(setup.render(renderer_).has_value());
    const auto items = run_frame();
    const auto &u = main_pass(items).uniforms;
    // The cases give 2^1.5 = 2.83, 2^0.75 = 1.68 and 2^-3 = 0.125.
    EXPECT_NEAR(u.at("u_exposure_EV")[0], std::exp2(c.s1 * c.base_exposure), 1e-5f);
    const Eigen::Matrix3d M = color::coneResponseMatrix(color::ResponseDomain(c.domain));
    // Full-strength gains: cone response of the destination white divided by that of the source
    // white, channel by channel.
    const Eigen::Vector3d g = (M * color::xyToXYZ(d50_xy, 1)).cwiseQuotient(M * color::xyToXYZ(a_xy, 1));
    // Strength moves each gain from 1 towards its full value: at 0.25 a full gain of 2 would
    // become 1.25, with 0.75 as the fourth component.
    const Floats gains = {float(1 + c.s3 * (g[0] - 1)), float(1 + c.s3 * (g[1] - 1)), float(1 + c.s3 * (g[2] - 1)),
                          1 - c.s3};
    expect_near(u.at("u_LMS_gains"), gains, 1e-5f, "u_LMS_gains");
    expect_near(u.at("u_XYZ_to_LMS"), column_order(M), 1e-6f, "u_XYZ_to_LMS");
    expect_near(u.at("u_whitepoint_xy_src_dst"), {0.4476f, 0.4074f, 0.3457f, 0.3585f}, 1e-6f, "whites");
    // The text is built from the recorded floats, so the logged gains must be the very ones sent
    // to the shader.
    EXPECT_EQ(capture.texts(spdlog::level::debug).back(),
              fmt::format("LMS: {} {} {}", u.at("u_LMS_gains")[0], u.at("u_LMS_gains")[1], u.at("u_LMS_gains")[2]));
  }
}

// Two linear gradients and an elliptical one: the masks are computed on view 4 and sampled by the
// main pass on view 5.
TEST_F(EffectsRendererTest, GradientsRunThreeMaskDispatchesAndBindTheMasks) {
  ASSERT_TRUE(renderer_.init().has_value());
  RenderSetup setup(64, 32);
  setup.model.linear_gradients.resize(2);
  setup.model.linear_gradients[1].p1 = {1.0f, 1.0f};
  setup.model.elliptical_gradients.resize(1);
  setup.model.elliptical_gradients[0].control_vec_0 = {0.2f, 0.0f};
  setup.model.elliptical_gradients[0].control_vec_1 = {0.0f, 0.1f};
  setup.fill();
  setup.params.strengths[corvane::STRENGTH_GRADIENTS].value = 0.75f;
  ASSERT_TRUE(setup.render(renderer_).has_value());
  const auto items = run_frame();
  const auto pdt = on_view(items, 4);
  ASSERT_EQ(pdt.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pdt[i]->kind, RecordedItem::Kind::Compute);
    EXPECT_EQ(pdt[i]->groups[0], 512u);
    EXPECT_EQ(pdt[i]->groups[1], 512u);
    EXPECT_EQ(pdt[i]->groups[2], 1u);
    expect_near(pdt[i]->uniforms.at("u_info"), {3.5f, 512, 512, 0}, 0.0f, "u_info");
    // Bindings may be recorded in any order, so each is searched for. Dispatch i has to write mask
    // i at image stage i and read a buffer at stage 4.
    bool image = false, buffer = false;
    for (const auto &b : pdt[i]->bindings) {
      if (b.kind == gfx::noop::RecordedBinding::Kind::Image && b.stage == i) {
        image = b.handle == setup.aux.gradient_mask_textures[i].handle.idx && b.access == bgfx::Access::Write;
      }
      if (b.kind == gfx::noop::RecordedBinding::Kind::Buffer && b.stage == 4) buffer = b.access == bgfx::Access::Read;
    }
    EXPECT_TRUE(image) << i;
    EXPECT_TRUE(buffer) << i;
    // RenderSetup does not allocate the masks, so their size and format show what the renderer
    // chose during render.
    EXPECT_EQ(setup.aux.gradient_mask_textures[i].width, 512);
    EXPECT_EQ(setup.aux.gradient_mask_textures[i].format, bgfx::TextureFormat::RGBA16F);
  }
  const RecordedItem &m = main_pass(items);
  EXPECT_EQ(m.uniforms.at("u_effect_strengths_0")[2], 0.75f);
  // Mask 0 sits at stage 8, mask 1 at 9 and mask 2 at 10.
  for (uint8_t stage = 8; stage < 11; ++stage) {
    EXPECT_EQ(texture_at(m, stage), setup.aux.gradient_mask_textures[stage - 8].handle.idx);
  }
}

TEST_F(EffectsRendererTest, ViewBlocksChooseTheirPoolSlot) {
  ASSERT_TRUE(renderer_.init().has_value());
  // Two set-ups, because a second render of the same one would skip its blurs and leave views 90
  // to 93 empty.
  RenderSetup a(64, 32), b(64, 32);
  ASSERT_TRUE(a.render(renderer_, 0).has_value());
  ASSERT_TRUE(b.render(renderer_, 90).has_value());
  const auto items = run_frame();
  const RecordedItem &first = main_pass(items, 5), &last = main_pass(items, 95);
  // Six views make a block, so first view 90 falls in slot 90 / 6 = 15.
  EXPECT_EQ(EffectsRenderer::pool_slot(90), 15u);
  EXPECT_NE(texture_at(first, 4), texture_at(last, 4)) << "each slot has its own curve texture";
  for (bgfx::ViewId v = 90; v < 94; ++v) {
    EXPECT_EQ(on_view(items, v).size(), 1u) << v;
  }
}

// With six views to a block, 96 would give slot 16, one past the slot of 90, the highest first
// view used in the test above. The statement runs in a child process, so redirecting its stdout
// leaves that of the test run alone.
TEST_F(EffectsRendererTest, ViewNumberTooHighStops) {
  ASSERT_TRUE(renderer_.init().has_value());
  RenderSetup setup(64, 32);
  // The assertion handler logs to stdout; death tests read stderr.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        (void)setup.render(renderer_, 96);
      },
      "View number too high");
}

TEST_F(EffectsRendererTest, BlurReadsTheFinestSourceBelowTwoTexelsAndSkipsRepeats) {
  ASSERT_TRUE(renderer_.init().has_value());
  // The level is the first at which the radius, halved once per level, is below 2 texels: 1.8
  // stays at level 0; 3 becomes 1.5 at level 1; 4 is exactly 2 at level 1 and so goes on to level
  // 2. 10 is still 2.5 at level 2, but there is no coarser source.
  const struct {
    float radius;
    int level;
  } cases[] = {{1.8f, 0}, {3.0f, 1}, {4.0f, 2}, {10.0f, 2}};
  for (const auto &c : cases) {
    RenderSetup setup(256, 128);
    setup.params.sharpening_radius = c.radius;
    setup.params.color_denoise_radius = c.radius;
    ASSERT_TRUE(setup.render(renderer_).has_value());
    const auto items = run_frame();
    // The first passes of sharpening and denoising; 1 and 3 are their second passes.
    for (bgfx::ViewId v : {0, 2}) {
      const auto pass1 = on_view(items, v);
      ASSERT_EQ(pass1.size(), 1u);
      EXPECT_EQ(texture_at(*pass1[0], 0), setup.src[c.level].handle.idx) << c.radius;
      const float scale = float(1 << c.level);
      // Radius in texels of the chosen source, then the width of one such texel. For radius 3 at
      // level 1 that is 1.5 and 2 / 256. The third value, the vertical step, is 0 in this pass.
      expect_near(pass1[0]->uniforms.at("u_blur_settings"), {c.radius / scale, scale / 256.0f, 0, 0}, 1e-6f,
                  "pass 1");
      EXPECT_EQ(pass1[0]->state, 0xFu);
    }
    const auto pass2 = on_view(items, 3);
    ASSERT_EQ(pass2.size(), 1u);
    EXPECT_EQ(texture_at(*pass2[0], 0), setup.aux.denoise_blur_textures[0].handle.idx);
    // t = 256 / 128: the second texture is half size.
    expect_near(pass2[0]->uniforms.at("u_blur_settings"), {c.radius / 2, 0, 2.0f / 128.0f, 0}, 1e-6f, "pass 2");
    expect_near(pass2[0]->uniforms.at("u_crop_info"), {0, 78.0f / 64.0f, 0, 0}, 1e-6f, "blur crop info");

    // Same radius, orientation and geometry: neither blur runs again.
    ASSERT_TRUE(setup.render(renderer_).has_value());
    const auto again = run_frame();
    for (bgfx::ViewId v = 0; v < 4; ++v) {
      EXPECT_TRUE(on_view(again, v).empty()) << v;
    }
    // A new zoom runs them again.
    setup.geometry.zoom *= 2.0;
    ASSERT_TRUE(setup.render(renderer_).has_value());
    EXPECT_EQ(on_view(run_frame(), 2).size(), 1u);
  }
}

TEST_F(EffectsRendererTest, BlursRunAgainWhenWhatTheyHoldIsStale) {
  // One change made between two renders of the same set-up, and which of the two blurs has to run
  // again because of it. The case without a change proves that a rerun is due to the change.
  struct Case {
    const char *what;
    std::function<void(RenderSetup &)> change;
    bool sharpen_again, denoise_again;
  };
  const Case cases[] = {
      // The denoise blur holds white-balanced chromaticity: kept across a white-balance change
      // it would pull every pixel back towards the old white. Sharpening reads luminance only.
      {"new source white", [](RenderSetup &s) { s.params.source_white = Eigen::Vector2d(0.4476, 0.4074); }, false,
       true},
      // Denoised tiles arrived in the source textures: blurs of the noisy source are stale.
      {"new source content", [](RenderSetup &s) { ++s.params.source_version; }, true, true},
      {"nothing changed", [](RenderSetup &) {}, false, false},
  };
  ASSERT_TRUE(renderer_.init().has_value());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RenderSetup setup(256, 128);
    ASSERT_TRUE(setup.render(renderer_).has_value());
    // Besides checking that the first render did blur, this runs its frame, so that the items read
    // below belong to the second render alone.
    ASSERT_EQ(on_view(run_frame(), 2).size(), 1u);
    c.change(setup);
    ASSERT_TRUE(setup.render(renderer_).has_value());
    const auto items = run_frame();
    for (bgfx::ViewId v : {0, 1}) {
      EXPECT_EQ(on_view(items, v).size(), c.sharpen_again ? 1u : 0u) << v;
    }
    for (bgfx::ViewId v : {2, 3}) {
      EXPECT_EQ(on_view(items, v).size(), c.denoise_again ? 1u : 0u) << v;
    }
  }
}

// Missing blur textures and a division by a zero channel must turn into neutral, finite uniforms
// and not into an error.
TEST_F(EffectsRendererTest, UnallocatedBlurTexturesAndAZeroWhiteChannelGiveFiniteUniforms) {
  ASSERT_TRUE(renderer_.init().has_value());
  RenderSetup setup(64, 32);
  // Drops the blur textures that the constructor allocated, so neither blur has a target to draw
  // to.
  setup.aux = corvane::gpu::AuxTextures{};
  // The source white maps to camera (1, 0, 0): green and blue have no white-balance coefficient.
  setup.params.source_to_xyz.col(0) = color::xyToXYZ(setup.params.source_white, 1.0).cast<float>();
  pm_test::LogCapture capture(corvane::log::pipeline());
  ASSERT_TRUE(setup.render(renderer_).has_value());
  const auto items = run_frame();
  for (bgfx::ViewId v = 0; v < 4; ++v) {
    EXPECT_TRUE(on_view(items, v).empty()) << v;
  }
  const auto &u = main_pass(items).uniforms;
  expect_near(u.at("u_sharpen_texture_rect"), {0, 0, 1, 1}, 0.0f, "sharpen rect");
  expect_near(u.at("u_denoise_texture_rect"), {0, 0, 1, 1}, 0.0f, "denoise rect");
  // Compared with the defaults {1, 0.2, 4, 0.8}, the second and fourth values drop to 0 when there
  // are no blur textures.
  expect_near(u.at("u_sharpening"), {1, 0, 4, 0}, 1e-6f, "u_sharpening");
  // The zero channels get coefficient 0, not the infinity that 1 / 0 would give.
  expect_near(u.at("u_RAW_wb_coef"), {1, 0, 0, 0}, 1e-5f, "u_RAW_wb_coef");
  for (const auto &[name, values] : u) {
    for (float v : values) {
      EXPECT_TRUE(std::isfinite(v)) << name;
    }
  }
  EXPECT_EQ(capture.texts(spdlog::level::warn).size(), 2u);
}

// A render to a large target runs a bgfx frame itself instead of leaving its draws for the
// caller's next frame.
TEST_F(EffectsRendererTest, BigTargetsRunAFrameAtOnce) {
  ASSERT_TRUE(renderer_.init().has_value());
  const struct {
    int32_t w, h;
    bool immediate;
  } cases[] = {{3000, 1000, true}, {2048, 1024, false}};
  for (const auto &c : cases) {
    // The source stays at 64 x 32 in both cases, so the size of the target alone makes the
    // difference.
    RenderSetup setup(64, 32, c.w, c.h);
    const uint32_t frames = recording().frames;
    ASSERT_TRUE(setup.render(renderer_).has_value());
    EXPECT_EQ(recording().frames, frames + (c.immediate ? 1 : 0)) << c.w;
    // Runs the draws still waiting from the smaller target while the textures of this set-up
    // exist.
    bgfx::frame();
  }
  // A static call, so the figures are not tied to renderer_; the 3000 x 1000 render must have left
  // an entry.
  EXPECT_FALSE(EffectsRenderer::immediate_view_stats().empty());
}

}  // namespace
