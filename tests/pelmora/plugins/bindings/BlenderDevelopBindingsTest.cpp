// Modal slider editing in a real Application: each row's key and the sliders it highlights, the
// behaviour variants from motion, wheel and Shift to the sliders, confirm and cancel with the
// captured models, the grid's selected photos, the gradient mask's local adjustments, and every
// way the captured pointer is given back.
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "corvane/color/Temperature.h"
#include "modal_editing_fixture.h"
#include "pelmora/plugins/bindings/BlenderUsageHints.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/settings.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"
#include "support/log_capture.h"
#include "vunt/Gui.h"

namespace pelmora {
namespace {

namespace groups = corvane::adjustment_groups;
using plugins::bindings::blender::AdjustmentKind;

// Drives modal slider editing from outside with key, motion, wheel and button events, then checks
// what reaches the sliders, the model, the recorded adjustments, the sidecar and the faked
// pointer. A test opens a photo in develop or focuses tiles in the grid, presses a row's key to
// start, sends input and ends with a click, Escape or a switch away. The model keeps confirmed
// values from one loop pass to the next, so loops that compare changes reread the start value or
// set it anew. Expected values are input units times a rate per slider, with right and up counting
// as plus.
class BlenderBindings : public ModalEditingTest {
 protected:
  // The controls of the whole table that carry the selected look now.
  std::set<const vunt::Component *> marked() const {
    // Either slider of a pair may be null, as in a row element with a single slider. The set holds
    // a slider once even when several row elements name it, so it compares directly with an
    // expected set.
    std::set<const vunt::Component *> out;
    for (const auto &row : plugin->m_table)
      for (uint8_t i = 0; i < row.count; ++i)
        for (const vunt::Component *c : {row.items[i].first, row.items[i].second})
          if (c && (c->flags & vunt::Component::MARKED)) out.insert(c);
    return out;
  }
  std::string sidecar_text(const std::shared_ptr<photo::Edit> &e) const {
    // Read in binary so that the comparison is byte for byte, with no newline translation. A file
    // that can't be opened gives an empty string.
    std::ifstream in(e->photo->sidecar_path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// Runs one start and one right-click cancel per row, so a row that leaves a mark, the capture or
// the crop level behind fails in its own pass and not in a later one.
TEST_F(BlenderBindings, EachKeyStartsItsRowWithItsSlidersHighlightedAndThePointerCaptured) {
  open_in_develop(0);
  using C = const vunt::Component *;
  const auto &p = *panel;
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    Uint16 mod;
    const char *row;
    // The whole set of marked controls, not a subset: a slider marked beyond these fails the
    // comparison too.
    std::set<C> highlighted;
  } cases[] = {
      {SDLK_t, SDL_SCANCODE_T, 0, "Temperature & Tint", {p.m_source_temperature, p.m_source_tint}},
      {SDLK_e, SDL_SCANCODE_E, 0, "Exposure", {p.m_exposure}},
      {SDLK_e, SDL_SCANCODE_E, SDL_KMOD_LSHIFT, "White Level", {p.m_white_level}},
      {SDLK_c, SDL_SCANCODE_C, 0, "Contrast / Contrast Locality", {p.m_contrast, p.m_contrast_locality}},
      {SDLK_v, SDL_SCANCODE_V, 0, "Saturation", {p.m_saturation}},
      {SDLK_s, SDL_SCANCODE_S, 0, "Sharpening", {p.m_sharpen_strength, p.m_sharpen_radius}},
      {SDLK_d, SDL_SCANCODE_D, 0, "Color Denoising", {p.m_color_denoise_strength, p.m_color_denoise_radius}},
      {SDLK_d, SDL_SCANCODE_D, SDL_KMOD_RSHIFT, "RAW Denoising", {p.m_noise_amplitude}},
      {SDLK_w, SDL_SCANCODE_W, 0, "Split Toning", {p.m_color_balance[0]}},
      {SDLK_q, SDL_SCANCODE_Q, 0, "Primary Calibration", {p.m_primary_hue[0], p.m_primary_saturation[0]}},
      {SDLK_r, SDL_SCANCODE_R, 0, "Crop", {p.m_crop_rotation}},
  };
  // Ties the cases to the table: a row added to the plugin without a case here fails before the
  // loop starts.
  ASSERT_EQ(plugin->m_table.size(), std::size(cases));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    // The cancel of the previous pass also switches relative mode, so the record is emptied to
    // leave just the call this start makes.
    fake.relative_calls.clear();
    press(c.key, c.scancode, c.mod);
    ASSERT_TRUE(plugin->adjusting());
    EXPECT_STREQ(plugin->current()->label, c.row);
    EXPECT_EQ(marked(), c.highlighted);
    for (C s : c.highlighted) EXPECT_GT(s->highlight_until, 0u);
    // Exactly one call, switching relative mode on. A start that captured twice would fail here
    // although the final state looked right.
    EXPECT_EQ(fake.relative_calls, std::vector<bool>{true});
    EXPECT_EQ(plugin->input_layer, 1);
    // The target of the animation is compared, not its current level, so no frames have to pass.
    // Just the plain R row raises it.
    EXPECT_EQ(develop->m_crop_editing_level.to, c.key == SDLK_r && c.mod == 0 ? 1.0f : 0.0f);
    // Ends the row before the next key, which would otherwise arrive in the middle of an
    // adjustment, where keys can pick sliders.
    send(button(SDL_BUTTON_RIGHT));
    EXPECT_FALSE(plugin->adjusting());
    EXPECT_TRUE(marked().empty());
    EXPECT_FALSE(fake.relative);
    EXPECT_EQ(develop->m_crop_editing_level.to, 0.0f);
  }
  // A key the table does not hold, or a row key with Ctrl, starts nothing.
  press(SDLK_e, SDL_SCANCODE_E, SDL_KMOD_LCTRL);
  // Y has no row. Both presses are checked together below, since neither may leave an adjustment
  // running.
  press(SDLK_y, SDL_SCANCODE_Y);
  EXPECT_FALSE(plugin->adjusting());
}

// Motion, wheel and Shift on the contrast row: contrast is the pair's primary, contrast locality
// its secondary, the turning point the single second element (key R).
TEST_F(BlenderBindings, EachVariantDrivesThePairsSlidersItsOwnWay) {
  // One input of a scripted sequence. A MOVE uses x and y, a WHEEL just y and a KEY the two key
  // fields; SHIFT carries no data and stays held until the case ends.
  struct Step {
    enum Kind { MOVE, WHEEL, KEY, SHIFT } kind;
    float x = 0, y = 0;
    SDL_Keycode key = 0;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  };
  auto move = [](float x, float y) { return Step{Step::MOVE, x, y}; };
  auto scroll = [](float y) { return Step{Step::WHEEL, 0, y}; };
  // Hides the event helper of the same name that other tests call. Here it builds a step, which
  // the loop below turns into a press.
  auto key = [](SDL_Keycode k, SDL_Scancode s) { return Step{Step::KEY, 0, 0, k, s}; };
  const Step shift{Step::SHIFT};
  const Step F = key(SDLK_f, SDL_SCANCODE_F), V = key(SDLK_v, SDL_SCANCODE_V), R = key(SDLK_r, SDL_SCANCODE_R);
  struct Case {
    const char *name;
    Variant variant;
    std::vector<Step> steps;
    // One wheel step counts as ten units of motion. In variant 24, move(4, -6) gives the contrast
    // 4 + 6 = 10, scroll(1) gives the locality 10, and after R a move of 10 goes to the turning
    // point. In variant 4 the contrast gets 10 + 10 - 2 = 18 and the locality 10 + 10 = 20.
    float contrast, locality, turning_point;  // changes, in units of input
  } cases[] = {
      {"24: motion the primary, wheel the secondary", Variant::PAIR_SIMUL_1MOUSEXY_2SCROLL,
       {move(4, -6), scroll(1), R, move(10, 0)}, 10, 10, 10},
      {"40: Shift and motion the secondary, no wheel", Variant::PAIR_SIMUL_1MOUSEXY_2SHIFT_MOUSEXY,
       {move(10, 0), scroll(1), shift, move(10, 0)}, 10, 10, 0},
      {"4: vertical the primary, horizontal the secondary, diagonal both", Variant::PAIR_SIMUL_1MOUSEY_2MOUSEX,
       {move(10, 0), move(0, -10), move(10, -10), move(0, 2)}, 18, 20, 0},
      {"1: F, V and R pick one slider each", Variant::PAIR_CYCLE_DEDICATED_KEY,
       {move(10, 0), V, move(10, 0), scroll(1), R, move(10, 0), F, move(-20, 0)}, -10, 10, 10},
      {"2: repeating F switches the pair", Variant::PAIR_CYCLE_TOGGLE_SAME_KEY,
       {move(10, 0), F, move(10, 0), F, move(10, 0), R, move(10, 0)}, 20, 10, 10},
  };
  const std::shared_ptr<photo::Edit> e = open_in_develop(0);
  const corvane::AdjustmentsModel &m = *e->adjustments;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_variant(c.variant);
    // The left click at the end of each case keeps its values, so the next case starts from them
    // and changes are compared instead of absolute values.
    const float contrast = m.contrast.value, locality = m.contrast_locality.value, turning = m.contrast_turning_point.value;
    press(SDLK_c, SDL_SCANCODE_C);
    ASSERT_TRUE(plugin->adjusting());
    for (const Step &s : c.steps) {
      switch (s.kind) {
        case Step::MOVE: send(motion(s.x, s.y)); break;
        case Step::WHEEL: send(wheel(s.y)); break;
        case Step::KEY: press(s.key, s.scancode); break;
        // Shift is set in the faked keyboard state and not sent as an event, so the motion that
        // follows has to find it held there.
        case Step::SHIFT: fake.keys[SDL_SCANCODE_RSHIFT] = true; break;
      }
    }
    // The faked state outlasts the case; a Shift left down would turn the next variant's input
    // into something else.
    fake.keys[SDL_SCANCODE_RSHIFT] = false;
    // Contrast and locality move 0.0025 a unit, the turning point 0.0015. Ten units are therefore
    // 0.025 and 0.015.
    EXPECT_NEAR(m.contrast.value - contrast, 0.0025f * c.contrast, 1e-5f);
    EXPECT_NEAR(m.contrast_locality.value - locality, 0.0025f * c.locality, 1e-5f);
    EXPECT_NEAR(m.contrast_turning_point.value - turning, 0.0015f * c.turning_point, 1e-5f);
    send(button(SDL_BUTTON_LEFT));
    EXPECT_FALSE(plugin->adjusting());
  }
}

// Both variants start on the temperature and go to the tint with a second key: T again in the
// toggling one, V in the one with a key per slider. The marks must follow the pick.
TEST_F(BlenderBindings, CycleVariantsPickTemperatureOrTint) {
  const std::shared_ptr<photo::Edit> e = open_in_develop(0);
  corvane::AdjustmentsModel &m = *e->adjustments;
  // Converts anew at each call, since both sliders are views of the one stored chromaticity. It
  // needs a chromaticity to be set, which the loop does before the first call.
  auto temperature_tint = [&] { return color::xyToCctTint(*m.source_illuminant.xy); };
  struct Case {
    Variant variant;
    SDL_Keycode key;  // picks the tint
    SDL_Scancode scancode;
  } cases[] = {{Variant::PAIR_CYCLE_TOGGLE_SAME_KEY, SDLK_t, SDL_SCANCODE_T},
               {Variant::PAIR_CYCLE_DEDICATED_KEY, SDLK_v, SDL_SCANCODE_V}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.variant));
    set_variant(c.variant);
    // Back to 5000 K without tint, so that both variants are measured from the same point.
    m.source_illuminant.xy = color::cctTintToXy(5000, 0);
    press(SDLK_t, SDL_SCANCODE_T);
    EXPECT_EQ(marked(), (std::set<const vunt::Component *>{panel->m_source_temperature}));
    send(motion(10, 0));
    // The temperature moves in proportion to its value, 0.1 % a unit: 5000 * (1 + 10 * 0.001) =
    // 5050. The tolerance of one kelvin covers the way through the chromaticity and back.
    EXPECT_NEAR(temperature_tint()[0], 5050, 1.0);
    EXPECT_NEAR(temperature_tint()[1], 0, 1e-4);
    press(c.key, c.scancode);
    EXPECT_EQ(marked(), (std::set<const vunt::Component *>{panel->m_source_tint}));
    send(motion(40, 0));
    // Moving the tint rewrites the shared chromaticity, so the temperature is checked again: it
    // has to stay at 5050.
    EXPECT_NEAR(temperature_tint()[0], 5050, 1.0);
    // The tint is additive, 0.00025 a unit, so 40 units make 0.01.
    EXPECT_NEAR(temperature_tint()[1], 0.01, 1e-4);
    EXPECT_EQ(m.source_illuminant.mode, corvane::SourceIlluminant::Mode::MANUAL);
    send(button(SDL_BUTTON_LEFT));
  }
}

TEST_F(BlenderBindings, ConfirmKeepsTheValuesEveryCancelRestoresTheCapturedModelExactly) {
  struct Case {
    const char *name;
    // The event that ends the adjustment, built up front so that clicks and keys run through the
    // same loop body.
    SDL_Event end;
    bool keeps;
  } cases[] = {
      {"left click", button(SDL_BUTTON_LEFT), true},
      {"right click", button(SDL_BUTTON_RIGHT), false},
      {"middle click", button(SDL_BUTTON_MIDDLE), false},
      {"Escape", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), false},
      // Shift may be held for a secondary slider: Escape still leaves.
      {"Shift+Escape", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, SDL_KMOD_LSHIFT), false},
  };
  const std::shared_ptr<photo::Edit> e = open_in_develop(1);
  // A start value other than zero tells a true restore from a reset to the default. The exposure
  // group is flagged as modified along with it.
  e->adjustments->base_exposure.value = 0.5f;
  e->adjustments->m_modified_groups |= groups::EXPOSURE;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    recorder->adjusted.clear();
    fake.warps.clear();
    // A snapshot of the whole model, so a cancel that put back the exposure but left another
    // stored field changed would still fail.
    const std::string before = json_of(*e->adjustments);
    // The first case keeps its change, taking the exposure from 0.5 to 0.7. The cancels after it
    // start at 0.7 and must return there.
    const float exposure = e->adjustments->base_exposure.value;
    // The pointer must be in place before the key press: this is the position the single warp at
    // the end has to restore.
    fake.mouse_x = 300, fake.mouse_y = 200;
    press(SDLK_e, SDL_SCANCODE_E);
    send(motion(30, -10));
    // Right and up add up: (30 + 10) * 0.005 = 0.2.
    EXPECT_NEAR(e->adjustments->base_exposure.value, exposure + 0.2f, 1e-5f);
    EXPECT_NEAR(panel->m_exposure->value, exposure + 0.2f, 1e-5f) << "the slider follows";
    ASSERT_EQ(recorder->adjusted.size(), 1u);
    EXPECT_EQ(recorder->adjusted[0].groups, groups::EXPOSURE);
    // Motion announces a change that is not final; the final one comes with the event that ends
    // the adjustment.
    EXPECT_FALSE(recorder->adjusted[0].final);
    send(c.end);
    EXPECT_FALSE(plugin->adjusting());
    if (c.keeps)
      EXPECT_NEAR(e->adjustments->base_exposure.value, exposure + 0.2f, 1e-5f);
    else
      EXPECT_EQ(json_of(*e->adjustments), before);
    // After a cancel the slider has to go back as well, so it is compared with the model and not
    // with a fixed number.
    EXPECT_NEAR(panel->m_exposure->value, e->adjustments->base_exposure.value, 1e-5f);
    const std::vector<HookRecorder::Adjusted> commits = recorder->commits();
    // A cancel commits just like a confirm, with the group that had moved, so listeners learn that
    // the value went back.
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].edit, e.get());
    EXPECT_EQ(commits[0].groups, groups::EXPOSURE);
    ASSERT_EQ(fake.warps.size(), 1u);
    EXPECT_EQ(fake.warps[0].x, 300);
    EXPECT_EQ(fake.warps[0].y, 200);
    EXPECT_FALSE(fake.relative);
    EXPECT_EQ(plugin->input_layer, 0);
  }
  // The sidecar of a cancel is the one of the confirm before it, byte for byte.
  const std::string confirmed = sidecar_text(e);
  press(SDLK_e, SDL_SCANCODE_E);
  send(motion(15, 0));
  send(button(SDL_BUTTON_RIGHT));
  EXPECT_EQ(sidecar_text(e), confirmed);
}

// Starting and ending without input must not claim a change: one final event per selected edit
// with no group set, and nothing before it.
TEST_F(BlenderBindings, WithoutMotionConfirmAndCancelCommitAnEmptyMaskForEverySelectedEdit) {
  grid->grid_masonry->focus_tile(0, false, 0);
  // Adds the third tile to the focused first one, so the selection is edits 0 and 2, with edit 1
  // between them left out.
  grid->grid_masonry->toggle_tile_selection(2, false);
  for (const SDL_Event &end : {button(SDL_BUTTON_LEFT), button(SDL_BUTTON_RIGHT)}) {
    recorder->adjusted.clear();
    press(SDLK_e, SDL_SCANCODE_E);
    ASSERT_TRUE(plugin->adjusting());
    send(end);
    const std::vector<HookRecorder::Adjusted> commits = recorder->commits();
    ASSERT_EQ(commits.size(), 2u);
    // As many events in total as commits, which shows that no event of the other kind was sent.
    EXPECT_EQ(recorder->adjusted.size(), 2u);
    for (const HookRecorder::Adjusted &a : commits) EXPECT_EQ(a.groups, 0u);
    EXPECT_EQ(commits[0].edit, edit(0).get());
    EXPECT_EQ(commits[1].edit, edit(2).get());
  }
}

TEST_F(BlenderBindings, InTheGridEverySelectedPhotoChangesAndIsCommitted) {
  grid->grid_masonry->focus_tile(0, false, 0);
  grid->grid_masonry->toggle_tile_selection(2, false);
  press(SDLK_e, SDL_SCANCODE_E);
  send(motion(20, 0));
  // The two motions accumulate across events: 20 to the right and 20 up make 40 units, 0.2 in
  // exposure.
  send(motion(0, -20));
  send(button(SDL_BUTTON_LEFT));
  EXPECT_NEAR(edit(0)->adjustments->base_exposure.value, 0.2f, 1e-5f);
  EXPECT_NEAR(edit(2)->adjustments->base_exposure.value, 0.2f, 1e-5f);
  EXPECT_EQ(edit(1)->adjustments->base_exposure.value, 0.0f);
  // Both files are checked, so a commit that wrote just the focused photo would fail. Parsing is
  // set not to throw on malformed text.
  for (int i : {0, 2}) {
    std::ifstream in(edit(i)->photo->sidecar_path());
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    EXPECT_NEAR(j["edits"][0]["adjustments"]["base_exposure"].get<double>(), 0.2, 1e-5) << i;
  }

  // Nothing focussed in the grid: no key starts anything.
  grid->grid_masonry->focus_tile(-1, false, 0);
  press(SDLK_e, SDL_SCANCODE_E);
  EXPECT_FALSE(plugin->adjusting());
}

TEST_F(BlenderBindings, WithAMaskSelectedOnTheShownOverlayTheMasksLocalAdjustmentsChange) {
  const std::shared_ptr<photo::Edit> e = open_in_develop(0);
  corvane::AdjustmentsModel &m = *e->adjustments;
  m.linear_gradients.resize(1);
  m.elliptical_gradients.resize(1);
  ui::components::GradientOverlay &overlay = develop->m_canvas->m_gradients;
  overlay.phase = 1;
  // The index runs through the linear gradients first and then the elliptical ones. With one of
  // each, 0 is the linear and 1 the elliptical.
  overlay.selected = 1;  // the elliptical one
  press(SDLK_e, SDL_SCANCODE_E);
  // The overlay's target goes to 2 while a mask is adjusted and back to 1 once it is confirmed.
  EXPECT_EQ(develop->m_gradient_overlay_level.to, 2.0f);
  send(motion(20, 0));
  // The mask's exposure has the rate of the global one, 20 * 0.005 = 0.1, but lands in the mask's
  // delta. The two checks after this show that neither the other mask nor the global value moved.
  EXPECT_NEAR(m.elliptical_gradients[0].delta.exposure, 0.1f, 1e-6f);
  EXPECT_EQ(m.linear_gradients[0].delta.exposure, 0.0f);
  EXPECT_EQ(m.base_exposure.value, 0.0f);
  EXPECT_TRUE(m.m_modified_groups & groups::GRADIENTS);
  ASSERT_EQ(recorder->adjusted.size(), 1u);
  EXPECT_EQ(recorder->adjusted[0].groups, groups::GRADIENTS);
  send(button(SDL_BUTTON_LEFT));
  ASSERT_EQ(recorder->commits().size(), 1u);
  EXPECT_EQ(recorder->commits()[0].groups, groups::GRADIENTS);
  EXPECT_EQ(develop->m_gradient_overlay_level.to, 1.0f);

  // A cancel restores the mask; an overlay fading out (phase 0.8) leaves the global path.
  overlay.phase = 1;
  press(SDLK_c, SDL_SCANCODE_C);
  send(motion(40, 0));
  EXPECT_NEAR(m.elliptical_gradients[0].delta.contrast, 0.1f, 1e-6f);
  send(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  // Read through the reference taken at the top, so the restore has to fill the same model object
  // instead of putting a new one in its place.
  EXPECT_EQ(m.elliptical_gradients[0].delta.contrast, 0.0f);
  overlay.phase = 0.8f;
  press(SDLK_e, SDL_SCANCODE_E);
  send(motion(20, 0));
  EXPECT_NEAR(m.base_exposure.value, 0.1f, 1e-6f);
  // Still the 0.1 confirmed earlier: the Escape took back just its own adjustment, and this motion
  // went to the global exposure.
  EXPECT_NEAR(m.elliptical_gradients[0].delta.exposure, 0.1f, 1e-6f);
  send(button(SDL_BUTTON_LEFT));
}

TEST_F(BlenderBindings, AWhiteBalanceWithoutAChromaticityStartsFromTheCamerasAsShotWhite) {
  const std::shared_ptr<photo::Edit> e = edit(0);
  grid->grid_masonry->focus_tile(0, false, 0);
  corvane::ds::ColorInfo info;
  info.illuminant_xy[0] = 0.33;
  info.illuminant_xy[1] = 0.35;
  // The photo gets its as-shot white by hand, before the key press, since the adjustment has
  // nothing else to start from.
  e->photo->color_info = info;
  e->adjustments->source_illuminant = {};  // follows the camera, no chromaticity
  press(SDLK_t, SDL_SCANCODE_T);
  send(motion(100, 0));
  send(button(SDL_BUTTON_LEFT));
  ASSERT_TRUE(e->adjustments->source_illuminant.xy);
  const Eigen::Vector2d shot = color::xyToCctTint({0.33, 0.35});
  const Eigen::Vector2d now = color::xyToCctTint(*e->adjustments->source_illuminant.xy);
  // A hundred units at 0.1 % each raise the as-shot temperature by a tenth, while the tint stays
  // that of the camera.
  EXPECT_NEAR(now[0], shot[0] * 1.1, 1.0);
  EXPECT_NEAR(now[1], shot[1], 1e-4);
  EXPECT_EQ(e->adjustments->source_illuminant.mode, corvane::SourceIlluminant::Mode::MANUAL);
}

// Losing the focus or the workspace ends the adjustment as a confirm does, not as a cancel: the
// value reached stays and is committed.
TEST_F(BlenderBindings, ThePointerIsGivenBackOnFocusLossAndOnAWorkspaceSwitch) {
  struct Case {
    const char *name;
    std::function<void()> leave;
  } cases[] = {
      {"focus lost",
       [&] {
         SDL_Event lost{};
         // Just the type is filled in, so the plugin has to react to that alone.
         lost.type = SDL_EVENT_WINDOW_FOCUS_LOST;
         send(lost);
       }},
      {"workspace switched", [&] { app->main_window->show_configuration_workspace(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<photo::Edit> e = open_in_develop(2);
    // Both cases use the same photo and the first one keeps its 0.1, so the start value is read
    // again in each pass.
    const float exposure = e->adjustments->base_exposure.value;
    press(SDLK_e, SDL_SCANCODE_E);
    ASSERT_TRUE(fake.relative);
    send(motion(20, 0));
    c.leave();
    EXPECT_FALSE(plugin->adjusting());
    EXPECT_FALSE(fake.relative);
    EXPECT_EQ(plugin->input_layer, 0);
    // What was reached is kept and committed, as a slider drag cut short keeps its value.
    EXPECT_NEAR(e->adjustments->base_exposure.value, exposure + 0.1f, 1e-5f);
    EXPECT_EQ(recorder->commits().size(), 1u);
  }
}

TEST_F(BlenderBindings, TheConfigurationWorkspaceGetsEveryEventAndTabGoesToTheGrid) {
  app->main_window->show_configuration_workspace();
  // The plugin is called directly to see its answer: false leaves the event to others, true means
  // it was taken.
  EXPECT_FALSE(plugin->input_event(key(SDLK_e, SDL_SCANCODE_E)));
  EXPECT_FALSE(plugin->input_event(key(SDLK_TAB, SDL_SCANCODE_TAB)));
  EXPECT_FALSE(plugin->adjusting());
  open_in_develop(0);
  EXPECT_TRUE(plugin->input_event(key(SDLK_TAB, SDL_SCANCODE_TAB)));
  EXPECT_EQ(app->current_workspace(), 1);
}

TEST_F(BlenderBindings, TheHintsTeachTheKeysWhereTheyHelp) {
  plugins::ui::UsageHints *hints = plugins::ui::UsageHints::of(app.get());
  ASSERT_TRUE(hints);
  plugins::ui::UsageHint *in_develop = nullptr, *in_grid = nullptr;
  for (const auto &h : hints->m_hints) {
    if (h->name == "Edit faster") in_develop = h.get();
    if (h->name == "Edit in batch") in_grid = h.get();
  }
  // The hints are looked up by name, so renaming one stops the test here instead of dereferencing
  // null.
  ASSERT_TRUE(in_develop && in_grid);
  EXPECT_TRUE(in_develop->own_dimming);
  EXPECT_FALSE(in_grid->own_dimming);
  open_in_develop(0);
  in_grid->update_relevance(app.get(), 1.0f);
  EXPECT_EQ(in_grid->relevance, 0.0f) << "only while editing modally";
  press(SDLK_e, SDL_SCANCODE_E);
  in_grid->update_relevance(app.get(), 2.0f);
  // The grid hint gains 0.01 per unit of time passed in, so 2 gives 0.02. The develop hint below
  // gains 0.5 for 0.5, a hundred times faster.
  EXPECT_NEAR(in_grid->relevance, 0.02f, 1e-6f);
  // A slider of the panel under the pointer makes the develop hint relevant.
  send(button(SDL_BUTTON_LEFT));
  // The hovered control is set by hand, after the adjustment has ended, so the relevance comes
  // from the hovering. It is cleared again so that the window keeps no pointer to the slider.
  app->main_window->gui()->hovered = panel->m_exposure;
  in_develop->update_relevance(app.get(), 0.5f);
  EXPECT_NEAR(in_develop->relevance, 0.5f, 1e-6f);
  app->main_window->gui()->hovered = nullptr;
}

}  // namespace
}  // namespace pelmora
