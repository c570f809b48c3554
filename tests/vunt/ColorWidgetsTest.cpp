// The colour wheel and the chromaticity picker: drag modes by modifier and marker, positions
// kept in the disc or inside x + y = 1, resets, the neutral ring and plus sign, the diagram's
// pixels, and the marks the theme draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/color/GammaRamp.h"
#include "vunt/ChromaticityPicker.h"
#include "vunt/ColorWheel.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Drives both widgets with synthetic SDL events sent through the Gui and then checks their state,
// their callbacks and the vector-graphics commands a frame recorded. Each fixture places its
// widget at a known size under the root and logs on_change into calls, so a test can tell interim
// reports from final ones. Drawing tests need a frame before they read a command list, and they
// count commands by type. The mapping and diagram tests work without a Gui: they convert points or
// render into a plain pixel buffer.
int count(const std::vector<vg::Command> &cmds, vg::CommandType type) {
  int n = 0;
  // The comparison binds tighter than +=, so each matching command adds 1 and any other adds 0.
  for (const vg::Command &c : cmds) n += c.type == type;
  return n;
}

struct WheelFixture : WidgetFixture {
  ColorWheel *w;
  struct Call {
    bool final;
    float x, y;
  };
  std::vector<Call> calls;
  WheelFixture() {
    w = place<ColorWheel>(*root, 0, 0, 100, 100);  // radius 50 around (50, 50)
    w->on_change = [this](bool f, float x, float y) { calls.push_back({f, x, y}); };
  }
  // The step travels only in the relative part of the second motion; the absolute position stays
  // at from. The release therefore arrives where the press was, and any change of the position
  // comes from the relative movement.
  void drag(vec2 from, vec2 step) {
    send(motion(from.x, from.y));
    send(button(true, from.x, from.y));
    send(motion(from.x, from.y, step.x, step.y));
    send(button(false, from.x, from.y));
  }
};

TEST(ColorWheel, PositionsStayInRange) {
  ColorWheel w;
  // Twice the rim distance is pulled back to the rim along the same direction, so (2, 0) becomes
  // (1, 0) with radius 1.
  w.set_position(2, 0);
  EXPECT_EQ(w.position, (vec2{1, 0}));
  EXPECT_FLOAT_EQ(w.radius, 1);
  w.set_position(0.05f, 0);  // too short to change the angle
  EXPECT_FLOAT_EQ(w.angle, 0);
  // y keeps its sign in the angle: a point straight along negative y gives minus a quarter turn,
  // not three quarters.
  w.set_position(0, -0.5f);
  EXPECT_FLOAT_EQ(w.angle, -float(M_PI) / 2);
}

TEST(ColorWheel, DragModesByModifierAndMarker) {
  WheelFixture f;
  // 0.6 of the 50 px radius puts the marker at pixel (80, 50). The press at (30, 50) is 50 px away
  // from it, so it starts a free drag (mode 1) and not a marker drag.
  f.w->set_position(0.6f, 0);
  // A free drag outside the disc stays on the rim; starting it reports nothing.
  f.send(motion(30, 50));
  f.send(button(true, 30, 50));
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(f.w->drag_mode(), 1);
  // The step is far larger than the disc, so the length can come out as 1 only if the result is
  // clamped to the rim.
  f.send(motion(30, 50, 0, -4000));
  const vec2 p = f.w->get_position();
  EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-5);
  f.send(button(false, 30, 50));
  // One interim report from the motion and one final report from the release; the press added
  // none.
  ASSERT_EQ(f.calls.size(), 2u);
  EXPECT_FALSE(f.calls[0].final);
  EXPECT_TRUE(f.calls[1].final);
  // Shift keeps the distance from the centre, Ctrl keeps the direction.
  f.w->set_position(0.6f, 0);
  f.system.mods = SDL_KMOD_LSHIFT;
  // The Ctrl drag further down shows the scale: 40 px move the position by 0.1. Unconstrained,
  // this step would lead to about (0.6, 0.1), whose length is 0.608; Shift must bring it back to
  // 0.6 while y still turns positive.
  f.drag({30, 50}, {0, 40});
  EXPECT_NEAR(std::hypot(f.w->position.x, f.w->position.y), 0.6f, 1e-5);
  EXPECT_GT(f.w->position.y, 0);
  f.w->set_position(0.6f, 0);
  // Just the right Ctrl bit is set, so the wheel has to accept the key on that side too.
  f.system.mods = SDL_KMOD_RCTRL;
  // The step goes left and down by the same amount. Keeping the direction drops the downward part,
  // which leaves (0.5, 0).
  f.drag({30, 50}, {-40, 40});
  EXPECT_NEAR(f.w->position.y, 0, 1e-6);
  EXPECT_NEAR(f.w->position.x, 0.6f - 0.1f, 1e-5);
  // A press on the marker keeps the direction too.
  f.system.mods = 0;
  f.w->set_position(0.6f, 0);
  f.send(motion(80, 50));  // the marker at (80, 50)
  EXPECT_TRUE(f.w->marker_hovered);
  EXPECT_EQ(f.w->drag_mode(), 3);
  // The pointer has not moved off the marker, yet without HOVERED the mode falls back to the free
  // drag: mode 3 needs the wheel itself to be hovered.
  f.w->flags &= uint8_t(~Component::HOVERED);
  EXPECT_EQ(f.w->drag_mode(), 1);
}

TEST(ColorWheel, DoubleClickResetsAndModifierKeysAreNotSwallowed) {
  WheelFixture f;
  f.w->set_position(0.3f, 0.4f);
  f.send(motion(50, 50));
  // The reset happens on the second press and reports at once as final; no release is sent here.
  EXPECT_TRUE(f.send(click(true, 50, 50, 2)));
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_TRUE(f.calls[0].final);
  EXPECT_EQ(f.calls[0].x, 0);
  EXPECT_EQ(f.calls[0].y, 0);
  // Cleared first, so that the flag checked after the key press can come only from that key.
  f.gui.redraw_pending = false;
  EXPECT_FALSE(f.send(key(SDLK_LCTRL)));  // the line guide shows at once; the key stays the app's
  EXPECT_TRUE(f.gui.redraw_pending);
}

TEST(ColorWheel, NeutralIsARingAndThePlusSignNeedsDistance) {
  WheelFixture f;
  f.frame();
  const auto &disc = f.commands(0, 1);
  ASSERT_EQ(count(disc, vg::CommandType::StrokeGradient), 1);  // no generator: a radial gradient
  // The count asserted above guarantees that this loop meets a StrokeGradient; with none in the
  // list its inner check would pass without having run.
  for (const vg::Command &c : disc) {
    if (c.type == vg::CommandType::StrokeGradient) {
      EXPECT_EQ(c.f[0], 8);
    }
  }
  EXPECT_EQ(count(disc, vg::CommandType::RadialGradient), 1);
  EXPECT_EQ(count(f.commands(0, 2), vg::CommandType::FillColor), 1);  // the marker only
  // 0.1 is 5 px from the centre: enough to turn the ring into a filled disc, too little for the
  // plus sign. At 0.2, or 10 px, the plus sign adds a second FillColor beside the marker.
  f.w->set_position(0.1f, 0);
  f.frame();
  EXPECT_EQ(count(f.commands(0, 1), vg::CommandType::FillGradient), 1);
  EXPECT_EQ(count(f.commands(0, 2), vg::CommandType::FillColor), 1);
  f.w->set_position(0.2f, 0);
  f.frame();
  EXPECT_EQ(count(f.commands(0, 2), vg::CommandType::FillColor), 2);  // and the plus sign
  int made = 0;
  // The generator is asked for a 400 by 400 image although the widget is 100 px wide, and it fills
  // the buffer it is handed.
  f.w->image_generator = [&](uint64_t w, uint64_t h, uint8_t *rgba) {
    ++made;
    EXPECT_EQ(w, 400u);
    EXPECT_EQ(h, 400u);
    rgba[0] = 255;
  };
  f.w->flags |= Component::MARKED;
  f.frame();
  f.frame();
  // Two frames were drawn but the generator ran once, so the image is kept between frames.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(count(f.commands(0, 1), vg::CommandType::ImagePattern), 1);
  // The mark is looked for by its circle's radius, 51: one pixel outside the 50 px disc.
  bool ring = false;
  for (const vg::Command &c : f.commands(0, 2))
    if (c.type == vg::CommandType::Circle && c.f[2] == 51) ring = true;
  EXPECT_TRUE(ring);
}

struct PickerFixture : WidgetFixture {
  ChromaticityPicker *p;
  std::vector<bool> calls;
  PickerFixture() {
    p = place<ChromaticityPicker>(*root, 0, 0, 210, 210);
    p->on_change = [this](bool f) { calls.push_back(f); };
  }
};

TEST(ChromaticityPicker, DraggingStaysInsideTheDiagram) {
  PickerFixture f;
  f.p->value = {0.6, 0.35};
  f.send(motion(100, 100));
  f.send(button(true, 100, 100));
  ASSERT_TRUE(f.p->dragging);
  // A drag moves the value by 0.25 / 210 per pixel, so 400 px add about 0.476 to x, and the same
  // to y because moving up raises y. The raw result (1.076, 0.826) sums to 1.902, well past the
  // limit.
  f.send(motion(100, 100, 400, -400));  // far beyond x + y = 1
  EXPECT_LT(f.p->value.x + f.p->value.y, 1.0);
  EXPECT_GT(f.p->value.x + f.p->value.y, 0.999);
  // The value is scaled back towards the origin rather than clipped per axis, so y / x stays 0.826
  // / 1.076, about 0.768, and the result is near (0.566, 0.434).
  EXPECT_NEAR(f.p->value.y / f.p->value.x, (0.35 + 400 * 0.25 / 210) / (0.6 + 400 * 0.25 / 210), 1e-3);
  f.send(motion(100, 100, -4000, 4000));
  EXPECT_EQ(f.p->value.x, 0);
  EXPECT_EQ(f.p->value.y, 0);
  // With x at 0 the sum rule alone would let y rise to nearly 1; the diagram's upper edge at 0.84
  // is a limit of its own.
  f.send(motion(100, 100, 0, -8000));
  EXPECT_LE(f.p->value.y, 0.84);
  f.send(button(false, 100, 100));
  EXPECT_EQ(f.calls.back(), true);
  ASSERT_EQ(f.system.warps.size(), 1u);
  EXPECT_EQ(f.system.warps[0].x, 100);  // back where the drag started
}

TEST(ChromaticityPicker, DoubleClickRestoresAndOtherButtonsDoNotDrag) {
  PickerFixture f;
  f.p->reset_value = {0.3127, 0.329};
  f.p->value = {0.5, 0.4};
  f.send(motion(50, 50));
  f.send(click(true, 50, 50, 2));
  EXPECT_EQ(f.p->value.x, 0.3127);
  EXPECT_EQ(f.calls, (std::vector<bool>{true}));
  // A press of the right button must start no drag and must leave the system's relative mouse mode
  // off.
  f.send(button(true, 50, 50, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(f.p->dragging);
  EXPECT_FALSE(f.system.relative);
}

TEST(ChromaticityPicker, MappingBothWays) {
  ChromaticityPicker p;
  // Width and height differ, so exchanging the axes would show. x is 0.42 / 0.84 * 420 = 210; y
  // runs upwards, so it is 210 - 0.21 / 0.84 * 210 = 157.5.
  p.size = {420, 210};
  const vec2 q = p.xy_to_position(0.42, 0.21);
  EXPECT_NEAR(q.x, 210, 1e-3);
  EXPECT_NEAR(q.y, 157.5, 1e-3);
  const Chromaticity c = p.position_to_xy(q);
  EXPECT_NEAR(c.x, 0.42, 1e-6);
  EXPECT_NEAR(c.y, 0.21, 1e-6);
  // Points outside the widget are clamped: x = -5 maps to 0 instead of a negative chromaticity.
  EXPECT_NEAR(p.position_to_xy({-5, 999}).x, 0, 1e-9);
}

TEST(ChromaticityPicker, TheDiagramIsNeutralAtTheWhiteAndDimOutsideTheGamut) {
  const std::array<float, 9> m = ChromaticityPicker::display_matrix();
  const auto t = ChromaticityPicker::display_transfer();
  std::vector<uint8_t> px(400 * 400 * 4);
  ChromaticityPicker::render_diagram(400, 400, px.data(), m.data(), [&](float v) { return float(t(v)); });
  // Finds the pixel under a chromaticity, with row 0 at the top. For the white (0.3127, 0.329)
  // that is column 148 and row 243. The pointer leads into px, which must not be resized while it
  // is in use.
  auto at = [&](double x, double y) {
    const int i = int(x / 0.84 * 400), j = int(400 - y / 0.84 * 400);
    return &px[(size_t(j) * 400 + size_t(i)) * 4];
  };
  const uint8_t *white = at(0.3127, 0.329);
  const float expected = float(t(0.072175)) * 255;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(white[k], expected, 3) << k;
  EXPECT_EQ(white[3], 255);
  const uint8_t *green_corner = at(0.1, 0.8);
  // A colour the display cannot show has at least one channel clipped to 0.
  EXPECT_EQ(std::min({green_corner[0], green_corner[1], green_corner[2]}), 0);
  // The bound is three tenths of the neutral level, taken before the transfer curve is applied,
  // plus 2 steps for rounding.
  EXPECT_LT(std::max({green_corner[0], green_corner[1], green_corner[2]}), t(0.3 * 0.072175) * 255 + 2);
}

TEST(ChromaticityPicker, TheSpectralLocusIsTheTabulatedObserverWithoutHookOrFold) {
  PickerFixture f;
  f.frame();
  // The first outline of the marks: the spectral locus, closed by the purple line.
  std::vector<Chromaticity> locus;
  for (const vg::Command &c : f.commands(0, 2)) {
    if (c.type == vg::CommandType::MoveTo || c.type == vg::CommandType::LineTo)
      locus.push_back(f.p->position_to_xy({c.f[0], c.f[1]}));
    // Stopping at the first closed path keeps the outlines drawn after it out of the list.
    if (c.type == vg::CommandType::ClosePath) break;
  }
  ASSERT_EQ(locus.size(), 65u);  // 380 to 700 nm in 5 nm steps
  struct Known {
    size_t index;
    double x, y;
  };
  // Indices turn into wavelengths as 380 + 5 * index, so these are the two ends and 520 nm near
  // the top of the curve.
  for (const Known &k : {Known{0, 0.1741, 0.0050}, Known{28, 0.0743, 0.8338}, Known{64, 0.7347, 0.2653}}) {
    EXPECT_NEAR(locus[k.index].x, k.x, 1e-4) << k.index;
    EXPECT_NEAR(locus[k.index].y, k.y, 1e-4) << k.index;
  }
  for (size_t i = 1; i < locus.size(); ++i) {
    const double a0 = std::atan2(locus[i - 1].y - 1.0 / 3, locus[i - 1].x - 1.0 / 3);
    const double a1 = std::atan2(locus[i].y - 1.0 / 3, locus[i].x - 1.0 / 3);
    // Seen from (1/3, 1/3), each step must turn clockwise; a repeated point gives 0 and fails as
    // well. remainder brings the difference into half a turn either way, so the jump of atan2 does
    // no harm: from -3.1 to 3.1 the raw 6.2 becomes about -0.08.
    EXPECT_LT(std::remainder(a1 - a0, 2 * M_PI), 0) << "hue turns back at step " << i;
  }
}

TEST(ChromaticityPicker, MarksDrawnByTheTheme) {
  PickerFixture f;
  f.frame();  // the daylight locus is drawn only where it is defined: no exception
  // Serves as the baseline: setting a reference must add exactly one stroke to it.
  const int strokes = count(f.commands(0, 2), vg::CommandType::StrokeColor);
  EXPECT_TRUE(vg::isValid(f.p->diagram));
  f.p->reference = {0.35, 0.36};
  f.frame();
  EXPECT_EQ(count(f.commands(0, 2), vg::CommandType::StrokeColor), strokes + 1);
  f.p->flags |= Component::MARKED;
  f.frame();
  bool ring = false;
  for (const vg::Command &c : f.commands(0, 2))
    if (c.type == vg::CommandType::StrokeColor && c.color == f.theme().accent_color) ring = true;
  EXPECT_TRUE(ring);
  f.p->clear_reference();
  EXPECT_FALSE(f.p->reference.is_set());
}

}  // namespace
