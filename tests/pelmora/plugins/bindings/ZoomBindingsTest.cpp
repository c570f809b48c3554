// The loupe: hold z over the photo, the latches (Left Shift during the hold, Shift+z), the
// pointer off the canvas and back, repeats and modifiers; its hint's relevance and content.
#include "pelmora/plugins/bindings/ZoomBindings.h"

#include <gtest/gtest.h>

#include "bindings_test.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/bindings/UH_ZoomBindings.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "vunt/Container.h"
#include "vunt/Label.h"

namespace pelmora {
namespace {

using plugins::bindings::UH_ZoomBindings;
using plugins::bindings::ZoomBindings;

// SHIFT_Z stands for two key presses, Shift and then z; the other operations send one event each.
enum Op { MOVE, LEAVE, Z_DOWN, Z_UP, Z_REPEAT, CTRL_Z_DOWN, CTRL_Z_UP, LSHIFT_DOWN, LSHIFT_UP, RSHIFT_DOWN, SHIFT_Z };
// What the step does to the horizontal pan target: ANY leaves it unchecked, FOLLOWS wants a
// change, STAYS wants none.
enum Pan { ANY, FOLLOWS, STAYS };

// One event and the state expected after it, not before it.
struct Step {
  Op op;
  bool zoomed;  // the view asked of the workspace: 1:1, else fitted
  bool latched;
  Pan pan = ANY;
  float x = 0, y = 0;  // MOVE's position over the 600 x 400 canvas
};

// Keys go straight to the plugin and pointer events to the workspace's canvas, the two inputs the
// plugin combines. Results are read from the workspace's zoom and pan targets and from the
// plugin's latch.
class ZoomBindingsTest : public BindingsTest {
 protected:
  void SetUp() override {
    BindingsTest::SetUp();
    zoom = plugin<ZoomBindings>();
    ASSERT_TRUE(zoom);
    // A photo of known size without decoding one: the workspace computes its views.
    auto photo = std::make_shared<photo::Photo>(root / "p.dng");
    edit = std::make_shared<photo::Edit>(photo);
    develop->m_edit = edit;
    // Image and canvas have the same size, with the centre at (300, 200), which the pan checks
    // rely on.
    develop->m_image_size = {600, 400};
    develop->m_canvas->size = {600, 400};
  }
  void TearDown() override {
    // Takes the planted edit out of the workspace before the application is torn down; the
    // fixture's own pointer still holds it.
    develop->m_edit.reset();
    BindingsTest::TearDown();
  }
  // Returns to no latch, no zoom, a pointer off the canvas and the fitted view. Without the
  // pointer's reset, a scenario that starts with z alone would zoom at the position the last one
  // left.
  void reset() {
    zoom->m_latched = false;
    zoom->m_zoomed = 0;
    zoom->m_mouse = {-1, -1};
    develop->zoom_to_mouse(0, 0, 0, true);
  }
  // Tells whether the plugin consumed the key. The UI does not see the event, so focus has no part
  // in the result.
  bool key(bool down, SDL_Keycode k, Uint16 mod = 0, bool repeat = false) {
    return zoom->input_event(key_event(down, k, mod, repeat));
  }
  // Returns what the plugin said of a key. Pointer steps return false, since the canvas's answer
  // is not looked at.
  bool apply(const Step &s) {
    switch (s.op) {
      case MOVE: {
        SDL_Event motion{};
        motion.type = SDL_EVENT_MOUSE_MOTION;
        vunt::Event e;
        // The event only points at `motion`, so both must live until handle_event returns.
        e.sdl = &motion;
        e.local = {s.x, s.y};
        develop->m_canvas->handle_event(e);
        return false;
      }
      case LEAVE: {
        vunt::Event e;
        e.leave = true;
        develop->m_canvas->handle_event(e);
        return false;
      }
      case Z_DOWN: return key(true, SDLK_z);
      case Z_UP: return key(false, SDLK_z);
      case Z_REPEAT: return key(true, SDLK_z, 0, true);
      case CTRL_Z_DOWN: return key(true, SDLK_z, SDL_KMOD_LCTRL);
      case CTRL_Z_UP: return key(false, SDLK_z, SDL_KMOD_LCTRL);
      case LSHIFT_DOWN: return key(true, SDLK_LSHIFT, SDL_KMOD_LSHIFT);
      // No modifier here: on release Shift no longer counts as held.
      case LSHIFT_UP: return key(false, SDLK_LSHIFT);
      case RSHIFT_DOWN: return key(true, SDLK_RSHIFT, SDL_KMOD_RSHIFT);
      case SHIFT_Z:
        // Shift goes down first, as on a keyboard, and its own result is dropped; the caller sees
        // the answer to z.
        key(true, SDLK_LSHIFT, SDL_KMOD_LSHIFT);
        return key(true, SDLK_z, SDL_KMOD_LSHIFT);
    }
    return false;
  }
  ZoomBindings *zoom = nullptr;
  std::shared_ptr<photo::Edit> edit;
};

// Runs each scenario step by step and checks zoom, latch, consumption and pan after every step, so
// a failure names the scenario and the step at which the state first went wrong.
TEST_F(ZoomBindingsTest, HoldLatchAndThePointer) {
  const struct {
    const char *name;
    std::vector<Step> steps;
  } scenarios[] = {
      {"hold z: in at the pointer, pans, out on release",
       {{MOVE, false, false, ANY, 100, 100}, {Z_DOWN, true, false}, {MOVE, true, false, FOLLOWS, 400, 300},
        {Z_UP, false, false}}},
      {"Left Shift during the hold latches; a new hold zooms in and out again",
       {{MOVE, false, false, ANY, 100, 100}, {Z_DOWN, true, false}, {LSHIFT_DOWN, true, true},
        {LSHIFT_UP, true, true}, {Z_UP, true, true}, {MOVE, true, true, STAYS, 400, 300}, {LEAVE, true, true},
        {Z_DOWN, true, false}, {Z_UP, false, false}}},
      {"Left Shift without a zoom does nothing", {{MOVE, false, false, ANY, 100, 100}, {LSHIFT_DOWN, false, false}}},
      {"Right Shift does not latch",
       {{MOVE, false, false, ANY, 100, 100}, {Z_DOWN, true, false}, {RSHIFT_DOWN, true, false}, {Z_UP, false, false}}},
      {"Shift+z toggles and latches; plain z then holds as usual",
       {{MOVE, false, false, ANY, 200, 100}, {SHIFT_Z, true, true}, {Z_UP, true, true},
        {MOVE, true, true, STAYS, 300, 300}, {SHIFT_Z, false, true}, {Z_DOWN, true, false}, {Z_UP, false, false}}},
      {"z with the pointer never over the canvas stays out", {{Z_DOWN, false, false}, {Z_UP, false, false}}},
      {"leaving during the hold zooms out; coming back zooms in again",
       {{MOVE, false, false, ANY, 100, 100}, {Z_DOWN, true, false}, {LEAVE, false, false},
        {MOVE, true, false, ANY, 200, 200}, {Z_UP, false, false}}},
      {"released off the canvas stays out when the pointer returns",
       {{MOVE, false, false, ANY, 100, 100}, {Z_DOWN, true, false}, {LEAVE, false, false}, {Z_UP, false, false},
        {MOVE, false, false, ANY, 200, 200}}},
      {"repeats are ignored and Ctrl+z holds like z",
       {{MOVE, false, false, ANY, 100, 100}, {Z_REPEAT, false, false}, {CTRL_Z_DOWN, true, false},
        {Z_REPEAT, true, false}, {CTRL_Z_UP, false, false}}},
      {"leaving is ignored while latched; z holds anew, and off the canvas zooms out",
       {{MOVE, false, false, ANY, 100, 100}, {SHIFT_Z, true, true}, {LEAVE, true, true}, {Z_DOWN, true, false},
        {LEAVE, false, false}, {Z_DOWN, false, false}}},
  };
  reset();
  // Taken from the workspace, not computed here. It must be below 1, or the fitted and the 1:1
  // view could not be told apart.
  const float fitted = develop->m_zoom.target;
  ASSERT_LT(fitted, 1.0f);
  for (const auto &s : scenarios) {
    SCOPED_TRACE(s.name);
    reset();
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step &step = s.steps[i];
      // Targets are compared, not current values, because the view is animated and current values
      // lag behind.
      const float pan_before = develop->m_pan_x.target;
      const bool consumed = apply(step);
      // Only Shift+z is consumed. Plain z, Ctrl+z and Shift go on to other handlers even when they
      // change the view.
      EXPECT_EQ(consumed, step.op == SHIFT_Z) << "step " << i;
      EXPECT_EQ(develop->m_zoom.target, step.zoomed ? 1.0f : fitted) << "step " << i;
      // The latch is not the same as being zoomed: a second Shift+z fits the view and leaves the
      // latch set, and the next plain z clears it.
      EXPECT_EQ(zoom->m_latched, step.latched) << "step " << i;
      if (step.pan == FOLLOWS) {
        EXPECT_NE(develop->m_pan_x.target, pan_before) << "step " << i;
      }
      if (step.pan == STAYS) {
        EXPECT_EQ(develop->m_pan_x.target, pan_before) << "step " << i;
      }
      if (!step.zoomed) {
        // A fitted view is centred, so zooming out must also drop the pan that the loupe built up.
        EXPECT_EQ(develop->m_pan_x.target, 0.0f) << "step " << i;
      }
    }
  }
}

TEST_F(ZoomBindingsTest, ZoomsAboutThePointer) {
  reset();
  // The exact centre of the 600 x 400 canvas, the one point about which zooming needs no pan.
  apply({MOVE, false, false, ANY, 300, 200});
  apply({Z_DOWN, true, false});
  EXPECT_FLOAT_EQ(develop->m_pan_x.target, 0.0f) << "the centre stays";
  EXPECT_FLOAT_EQ(develop->m_pan_y.target, 0.0f);
  // 150 to the right of the centre and 100 above it, so the two pans must have opposite signs.
  apply({MOVE, true, false, ANY, 450, 100});
  EXPECT_GT(develop->m_pan_x.target, 0.0f) << "right of the centre";
  EXPECT_LT(develop->m_pan_y.target, 0.0f) << "above it";
  EXPECT_FALSE(develop->m_zoom.current == 1.0f) << "animated, not at once";
  // Shift+z is the develop workspace's only: in the grid it is an ordinary z.
  show(1);
  EXPECT_FALSE(key(true, SDLK_z, SDL_KMOD_LSHIFT));
}

// The steps build on one another. Unused, the relevance grows by 0.5 a second up to 1; each update
// while zoomed takes off 0.1 and adds its time to a total; at 4 + 6 = 10 seconds the relevance
// drops to 0 and stays there.
TEST_F(ZoomBindingsTest, TheHintGrowsWhileUnusedAndFadesForGoodWithZooming) {
  plugins::ui::UsageHints *hints = plugins::ui::UsageHints::of(app.get());
  ASSERT_TRUE(hints);
  UH_ZoomBindings *hint = nullptr;
  for (const auto &h : hints->m_hints)
    if (auto *z = dynamic_cast<UH_ZoomBindings *>(h.get())) hint = z;
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->name, "Zoom in");
  EXPECT_EQ(hint->icon, "\U000F0349");
  reset();
  hint->update_relevance(app.get(), 1.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.5f);
  hint->update_relevance(app.get(), 1.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 1.0f);
  // Set directly, without a key, so that the view and the pointer play no part in the hint's sums.
  zoom->m_zoomed = 1;
  hint->update_relevance(app.get(), 4.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.9f) << "once per call, whatever the step";
  EXPECT_FLOAT_EQ(hint->m_zoomed_time, 4.0f);
  show(1);
  hint->update_relevance(app.get(), 100.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.9f) << "only the develop workspace counts";
  EXPECT_FLOAT_EQ(hint->m_zoomed_time, 4.0f);
  show(2);
  hint->update_relevance(app.get(), 6.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.0f) << "ten seconds zoomed in all";
  zoom->m_zoomed = 0;
  hint->update_relevance(app.get(), 1.0f);
  EXPECT_FLOAT_EQ(hint->relevance, 0.0f) << "for good";

  // Starts from the grid, or the switch to develop could not be seen.
  show(1);
  std::unique_ptr<vunt::Container> content = hint->build_content(app.get());
  EXPECT_TRUE(app->in_develop_workspace()) << "opening the hint goes to develop";
  ASSERT_TRUE(content);
  auto *text = dynamic_cast<vunt::Label *>(content->children.at(0).get());
  ASSERT_TRUE(text);
  // The size takes in the control characters around key names, so any rewording that alters the
  // length must change this number as well.
  EXPECT_EQ(text->text().size(), 205u);
  EXPECT_NE(text->text().find("\x03key-up(Z)\x02"), std::string::npos);
  // Building the content sets this label, so animate must come after build_content.
  ASSERT_TRUE(hint->m_key.label);
  hint->animate(app.get(), nullptr, 0.5f);
  EXPECT_EQ(hint->m_key.label->text(), "\x03key-down(Z)\x02") << "pressed after the first 0.2 s of 2";
}

}  // namespace
}  // namespace pelmora
