// Sidecars and presets of a fixed set of edits are written byte for byte as the files kept
// beside this test: a change of how adjustments are stored shows as a changed byte.
// PM_WRITE_STORED_BYTES=1 writes the files anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "PhotoFixture.h"
#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Presets.h"
#include "pelmora/photo/Sidecar.h"

namespace pelmora::photo {
namespace {

namespace groups = corvane::adjustment_groups;

// The path lies in the source tree, so a run that writes changes the kept files themselves and not
// copies in the build folder.
const std::filesystem::path k_stored = std::filesystem::path(PM_SOURCE_DIR) / "tests/pelmora/photo/stored";

// Values from the generator's raw output only: the standard's distributions may differ
// between libraries, its engines do not.
class Values {
 public:
  // The sequence depends on the seed and on the number and order of calls so far. An added,
  // removed or moved draw shifts each value drawn after it in the same case.
  explicit Values(uint32_t seed) : rng_(seed) {}
  // Dropping 5 of the 32 bits leaves 27, which a double holds exactly, so the result lies in [0,
  // 1). A raw 0x80000000 becomes 2^26 / 2^27 = 0.5.
  double unit() { return double(rng_() >> 5) / double(1u << 27); }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Rounding to float can land on hi itself, although between() stays below it for a range such as
  // 0 to 1.
  float f(double lo, double hi) { return float(between(lo, hi)); }
  // Both ends are included, and hi must not be below lo. For i(2, 6) the modulus is 5, so a raw 13
  // gives 2 + 3 = 5.
  int32_t i(int32_t lo, int32_t hi) { return lo + int32_t(rng_() % uint32_t(hi - lo + 1)); }
  bool coin() { return (rng_() & 1) != 0; }

 private:
  std::mt19937 rng_;
};

template <typename T>
void pick(corvane::AdjustmentParameter<T> &p, Values &v, int mode) {
  // Modes 0 to 2 draw nothing from the generator, and mode 0 leaves the value as the model was
  // built.
  if (mode == 1) p.value = p.min;
  if (mode == 2) p.value = p.max;
  if (mode == 3) {
    // Integers need their own branch so that the maximum can be drawn as well. Going through
    // between() and truncating would practically never reach it.
    if constexpr (std::is_same_v<T, int32_t>)
      p.value = v.i(p.min, p.max);
    else
      p.value = T(v.between(double(p.min), double(p.max)));
  }
}

// Mode 0: defaults; 1: every ranged value at its minimum; 2: at its maximum; 3: every member
// drawn from the generator.
corvane::AdjustmentsModel model(Values &v, int mode) {
  corvane::AdjustmentsModel m;
  // The order of this list is the order of the draws in mode 3, so reordering it changes the
  // stored bytes. The list deduces a single pointer type, which is why parameters of another type
  // are picked one by one below.
  for (auto *p : {&m.raw_noise_amplitude, &m.sharpening_radius, &m.sharpening_strength, &m.color_denoise_radius,
                  &m.color_denoise_strength, &m.base_exposure, &m.white_level, &m.hlrec_clip_threshold,
                  &m.hlrec_smoothness, &m.hlrec_segment_based, &m.contrast, &m.contrast_locality,
                  &m.contrast_turning_point, &m.saturation, &m.vibrance, &m.hf_texture_boost, &m.hf_denoise,
                  &m.hf_hist_eq, &m.primary_red_hue, &m.primary_red_sat, &m.primary_green_hue, &m.primary_green_sat,
                  &m.primary_blue_hue, &m.primary_blue_sat})
    pick(*p, v, mode);
  pick(m.raw_denoise_quality, v, mode);
  pick(m.orientation, v, mode);
  pick(m.crop_rotation, v, mode);
  pick(m.crop_scale, v, mode);
  m.m_modified_groups = mode == 0 ? 0 : groups::ALL_GROUPS;
  // The fixed modes leave before the first direct draw, so their seeds have no effect and both
  // edits of such a case get equal adjustments.
  if (mode != 3) return m;

  // Replaces the full set from above with a random choice of the low 24 bits, so that partly
  // modified models are stored too.
  m.m_modified_groups = uint64_t(v.i(0, 0xffffff));
  // Draws inside braces are evaluated from left to right, so the first component takes the earlier
  // number.
  m.crop_translate = {v.between(-0.5, 0.5), v.between(-0.5, 0.5)};
  m.crop_skew = {v.between(-0.1, 0.1), v.between(-0.1, 0.1)};
  m.crop_perspective_correction = {v.between(-0.2, 0.2), v.between(-0.2, 0.2)};
  // The range is drawn only when the coin is false, so the number of draws used here depends on
  // the coin.
  m.crop_aspect_ratio = v.coin() ? -1.0 : v.between(0.3, 3.0);
  m.cone_domain = color::ResponseDomain(v.i(0, 4));
  m.source_illuminant.mode = corvane::SourceIlluminant::Mode(v.i(0, 2));
  if (v.coin()) m.source_illuminant.xy = Eigen::Vector2d(v.between(0.28, 0.45), v.between(0.28, 0.42));
  m.destination_illuminant = {v.between(0.3, 0.34), v.between(0.3, 0.35)};
  m.hlrec_color = {v.f(-0.2, 0.2), v.f(-0.2, 0.2)};
  for (Eigen::Vector3f *wheel : {&m.color_balance_shadows, &m.color_balance_midtones, &m.color_balance_highlights})
    *wheel = {v.f(0.5, 1.5), v.f(-0.3, 0.3), v.f(-0.3, 0.3)};
  m.bezier = {v.f(0, 2), v.f(0, 1), v.f(0, 2), v.f(0, 1)};
  const auto curve = [&](float x0, float x1, float y0, float y1) {
    corvane::CurvePoints points;
    // At least two points, or the division by n - 1 below would be by zero. The x values are
    // evenly spaced with both ends included: five points on 0 to 1 sit at 0, 0.25, 0.5, 0.75 and
    // 1.
    const int n = v.i(2, 6);
    for (int k = 0; k < n; ++k)
      points.push_back({x0 + (x1 - x0) * float(k) / float(n - 1), v.f(y0, y1)});
    return points;
  };
  m.smart_curve = curve(0, 1, 0, 1);
  m.homomorphic_curve = curve(-2, 2, -1, 1);
  m.hsl_hh_curve = curve(0.0625f, 0.9375f, -0.5f, 0.5f);
  m.hsl_hs_curve = curve(0.0625f, 0.9375f, 0, 2);
  m.hsl_hl_curve = curve(0.0625f, 0.9375f, 0, 2);
  // The count is drawn once, in the loop's initialiser, and can be zero, so empty lists are
  // covered as well.
  for (int k = v.i(0, 2); k > 0; --k) {
    corvane::HealSpot h;
    h.pos = {v.f(0, 1), v.f(0, 1)};
    h.size = {v.f(0, 0.1), v.f(0, 0.1)};
    h.src = {v.f(0, 1), v.f(0, 1)};
    h.strength.value = v.f(0, 1);
    h.seed = v.i(0, 1000);
    m.spot_healing.push_back(h);
  }
  // Each call uses eleven draws, in the order of the list.
  const auto delta = [&] {
    corvane::GradientDelta d;
    for (float *f : {&d.exposure, &d.contrast, &d.contrast_locality, &d.contrast_turning_point, &d.temperature,
                     &d.tint, &d.saturation, &d.texture_boost, &d.quick_denoise, &d.sharpening, &d.chroma_denoising})
      *f = v.f(-1, 1);
    return d;
  };
  for (int k = v.i(0, 2); k > 0; --k)
    m.linear_gradients.push_back({{v.f(0, 1), v.f(0, 1)}, {v.f(0, 1), v.f(0, 1)}, delta()});
  for (int k = v.i(0, 2); k > 0; --k)
    m.elliptical_gradients.push_back(
        {{v.f(0, 1), v.f(0, 1)}, {v.f(0, 0.3), v.f(0, 0.3)}, {v.f(0, 0.3), v.f(0, 0.3)}, v.f(0, 1), v.coin(), delta()});
  m.max_valid_r = v.f(1, 16);
  // Term 0 stays within about 0.1 of one and the others within 0.1 of zero.
  for (int k = 0; k < 5; ++k) m.distortion.terms[k] = v.f(-0.1, 0.1) + (k == 0 ? 1.0f : 0.0f);
  for (int k = 0; k < 3; ++k) m.vignetting.terms[k] = v.f(-0.5, 0.1);
  // Terms 0 and 3 are the ones near one here, at 0.999 to 1.001.
  for (int k = 0; k < 6; ++k) m.tca.terms[k] = v.f(-0.001, 0.001) + (k == 0 || k == 3 ? 1.0f : 0.0f);
  return m;
}

bool writing() {
  // Only the exact value 1 turns writing on; unset, empty or any other text means comparing.
  const char *w = std::getenv("PM_WRITE_STORED_BYTES");
  return w != nullptr && std::string(w) == "1";
}

// When writing, it returns before the comparison, so such a run passes whatever the bytes are and
// only a later run without the variable checks them.
void expect_stored(const std::filesystem::path &written, const std::string &name) {
  const std::filesystem::path kept = k_stored / name;
  if (writing()) {
    std::filesystem::create_directories(k_stored);
    // Without overwrite_existing the copy would fail on a file that is already there.
    std::filesystem::copy_file(written, kept, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  // A fatal assertion leaves only this helper. The caller goes on, so one run reports every
  // missing or differing file it gets to.
  ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
  EXPECT_EQ(pm_test::read_file(written), pm_test::read_file(kept)) << name;
}

// The name is used for the photo, the preset and both stored files, so renaming a case means
// renaming its stored files.
struct Case {
  const char *name;
  int mode;
  uint32_t seed;
};
const Case k_cases[] = {{"defaults", 0, 1},  {"minimum", 1, 2},  {"maximum", 2, 3},  {"drawn_1", 3, 11},
                        {"drawn_2", 3, 12},  {"drawn_3", 3, 13}, {"drawn_4", 3, 14}, {"drawn_5", 3, 15}};

TEST(StoredBytes, SidecarsAndPresetsOfAFixedSetOfEditsStayByteForByte) {
  pm_test::ScratchFolder dir{"stored-bytes"};
  Presets store;
  store.folder = dir.path / "presets";
  for (const Case &c : k_cases) {
    SCOPED_TRACE(c.name);
    // A fresh generator for each case keeps the cases independent: adding or removing one leaves
    // the bytes of the others alone.
    Values v(c.seed);
    const std::filesystem::path photo_path = dir.file(std::string(c.name) + ".nef");
    auto photo = std::make_shared<Photo>(photo_path);
    for (int e = 0; e < 2; ++e) {
      auto edit = std::make_shared<Edit>(photo);
      *edit->adjustments = model(v, c.mode);
      edit->rating = c.mode == 3 ? v.i(0, 5) : 0;
      // The mode is tested first, so the coin is drawn in mode 3 only.
      edit->rejected = c.mode == 3 && v.coin();
      photo->edits.push_back(edit);
    }
    ASSERT_TRUE(save_sidecar(*photo).has_value());
    expect_stored(sidecar_path_of(photo_path), std::string(c.name) + ".pma");

    // The preset's model continues the same sequence after both edits, so in mode 3 it differs
    // from theirs.
    const corvane::AdjustmentsModel preset = model(v, c.mode);
    const uint64_t mask = c.mode == 3 ? uint64_t(v.i(0, 0xffffff)) : 0;
    ASSERT_TRUE(store.save_preset(c.name, preset, mask).has_value());
    expect_stored(store.folder / (std::string(c.name) + ".json"), std::string("preset_") + c.name + ".json");
    // The photo holds the edits and each edit was built from a shared pointer to the photo;
    // emptying the list rules out the two keeping each other alive.
    photo->edits.clear();
  }
}

}  // namespace
}  // namespace pelmora::photo
