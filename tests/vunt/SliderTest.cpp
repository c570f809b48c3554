// The slider through the Gui: drag rates and modifiers, the sensitivity threshold, steps
// that carry over, companding, reset, cancel, the pointer put back, the wheel, the colours
// of the painted track backgrounds, and what the theme draws: one shape for a colour track,
// a value marker that leaves the texts free.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <Eigen/LU>

#include "corvane/color/Constants.h"
#include "corvane/color/Conversions.h"
#include "vunt/Slider.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// One call of on_change as the slider made it. The defaulted comparison lets a test check a whole
// list at once, so count, order, final flag and value must all match, the value exactly.
struct Report {
  bool final;
  float value;
  bool operator==(const Report &) const = default;
};

// A slider 200 wide and 26 high at (10, 10), so its track runs from x = 10 to x = 210. The
// callback captures this, so the fixture must stay where it was built. Passing min above max makes
// the slider unranged.
struct SliderFixture : WidgetFixture {
  Slider *s;
  std::vector<Report> reports;
  SliderFixture(float min = 0, float max = 100) {
    s = place<Slider>(*root, 10, 10, 200, 26);
    s->min = min;
    s->max = max;
    s->on_change = [this](bool final, float v) { reports.push_back({final, v}); };
  }
  // Clicks at y = 20, inside the slider. The click count is passed on because single, double and
  // triple clicks take different paths.
  bool press(float x = 50, Uint8 clicks = 1, Uint8 which = SDL_BUTTON_LEFT) {
    return send(click(true, x, 20, clicks, which));
  }
  bool release(float x = 50, Uint8 clicks = 1, Uint8 which = SDL_BUTTON_LEFT) {
    return send(click(false, x, 20, clicks, which));
  }
  // The absolute position stays at (50, 20) and only the relative part changes, so whatever the
  // value does in a drag comes from dx and dy.
  bool move(float dx, float dy = 0) { return send(motion(50, 20, dx, dy)); }
};

TEST(Slider, DragRateFollowsRangeWidthSpeedAndVerticalMotion) {
  SliderFixture f;
  // With no vertical motion the factor is exp(0) + 0.01 * exp(0) = 1.01, so one unit of motion is
  // worth 1.01 * 100 / 200 = 0.505.
  EXPECT_FLOAT_EQ(f.s->drag_rate({1, 0}), 1.01f * 100 / 200);
  f.s->speed = 0.5f;
  const float dy = 10;
  const float e = std::exp(-0.01f * dy) + 0.01f * std::exp(-0.15f * dy * dy);
  EXPECT_FLOAT_EQ(f.s->drag_rate({1, dy}), e * 100 * 0.5f / 200);
  EXPECT_GT(f.s->drag_rate({1, -10}), f.s->drag_rate({1, 0}));  // upwards speeds it up
  // Far downwards both exponentials vanish, and the factor stops at a floor of 0.001 instead of
  // reaching zero.
  EXPECT_FLOAT_EQ(f.s->drag_rate({1, 1e6f}), 0.001f * 100 * 0.5f / 200);
  struct Case {
    SDL_Scancode key;
    float factor;
  };
  // Only the left keys change the rate: Shift makes it 1.5 times as fast and Alt a fifth as fast.
  // The right-hand rows pin that those keys do nothing.
  for (Case c : {Case{SDL_SCANCODE_LSHIFT, 1.5f}, Case{SDL_SCANCODE_LALT, 0.2f}, Case{SDL_SCANCODE_RSHIFT, 1.0f},
                 Case{SDL_SCANCODE_RALT, 1.0f}}) {
    // Without the clear, the key of the row before would still be held and its factor could mix
    // into this one.
    f.system.keys.clear();
    f.system.keys[c.key] = true;
    EXPECT_FLOAT_EQ(f.s->drag_rate({1, 0}), c.factor * 1.01f * 100 * 0.5f / 200) << int(c.key);
  }
  // Min above max leaves no range to scale by. This is a new slider with its own speed, so the 0.5
  // expected below is the unranged rate and not the speed set on f.
  SliderFixture unranged(1, 0);
  EXPECT_FLOAT_EQ(unranged.s->drag_rate({1, 0}), 1.01f * 0.5f);
}

TEST(Slider, DragReportsStepsAndCommitsOnRelease) {
  SliderFixture f;
  f.s->value = 10;
  EXPECT_TRUE(f.press());
  EXPECT_TRUE(f.s->dragging);
  EXPECT_TRUE(f.system.relative);
  EXPECT_TRUE(f.reports.empty());  // nothing is reported when a drag starts
  EXPECT_TRUE(f.move(20));
  // 20 units at 0.505 each add 10.1, which takes the value from 10 to 20.1.
  EXPECT_NEAR(f.s->value, 10 + 20 * 1.01f * 0.5f, 1e-4);
  EXPECT_TRUE(f.release());
  EXPECT_FALSE(f.system.relative);
  ASSERT_EQ(f.reports.size(), 2u);
  EXPECT_FALSE(f.reports[0].final);
  EXPECT_TRUE(f.reports[1].final);
  // The release repeats the value the last step reached with the final flag set, so a listener
  // that acts only on final reports still gets it.
  EXPECT_EQ(f.reports[1].value, f.s->value);
}

TEST(Slider, SmallStepsBelowTheThresholdNeverMove) {
  SliderFixture f;
  f.s->sensitivity = 0.4f;
  f.press();
  // The ten motions add up to 4, far above the threshold, yet the value stays 0: motions below it
  // are dropped, not collected. The single motion of 2 afterwards counts as 0.8 and passes.
  for (int i = 0; i < 10; ++i) f.move(1);  // 0.4 each: never more than half a unit
  EXPECT_EQ(f.s->value, 0);
  EXPECT_TRUE(f.reports.empty());
  f.move(2);
  EXPECT_GT(f.s->value, 0);
}

TEST(Slider, StepsCarryTheirRemainderIntoTheNextDrag) {
  SliderFixture f(0, 1000);
  // The step also sets the decimals shown: none for a step of 1, two for 0.05.
  f.s->set_step(1);
  EXPECT_EQ(f.s->decimals, 0);
  f.s->speed = 0.1f;  // 0.505 per unit
  f.press();
  f.move(1);
  // 0.505 would round to 1, so the value staying at 0 shows that a step is taken only once a whole
  // one has accumulated.
  EXPECT_EQ(f.s->value, 0);
  f.move(1);
  EXPECT_EQ(f.s->value, 1);  // 1.01 accumulated
  EXPECT_NEAR(f.s->step_remainder, 0.01f, 1e-4);
  f.release();
  f.press();
  // The remainder of 0.01 outlives the release: 0.01 + 0.505 is still short of a step, and the
  // next motion brings 1.02, which gives one step and leaves 0.02.
  f.move(1);
  EXPECT_EQ(f.s->value, 1);
  f.move(1);
  EXPECT_EQ(f.s->value, 2);
  EXPECT_NEAR(f.s->step_remainder, 0.02f, 1e-4);
  f.s->set_step(0.05f);
  EXPECT_EQ(f.s->decimals, 2);
}

TEST(Slider, RightClickCancelsTheDrag) {
  SliderFixture f;
  f.s->value = 30;
  f.press();
  f.move(40);
  ASSERT_NE(f.s->value, 30);
  // Drops the report of the motion, so the list compared below holds only what the cancel sends:
  // one final report with the value from before the drag.
  f.reports.clear();
  EXPECT_FALSE(f.press(50, 1, SDL_BUTTON_RIGHT));  // left to other handlers
  EXPECT_EQ(f.s->value, 30);
  EXPECT_FALSE(f.s->dragging);
  EXPECT_EQ(f.reports, (std::vector<Report>{{true, 30}}));
}

TEST(Slider, DoubleClickResetsAndATripleStartsAgain) {
  SliderFixture f;
  f.s->value = 70;
  f.s->default_value = 50;
  EXPECT_TRUE(f.press(50, 1));
  EXPECT_TRUE(f.release(50, 1));
  // The first click was a complete drag that never moved, so it has already committed 70. The
  // second press resets to the default and starts no drag, hence one final report of 50 and
  // nothing from its release.
  EXPECT_TRUE(f.press(50, 2));
  EXPECT_EQ(f.s->value, 50);
  f.release(50, 2);  // not the slider's: it was not dragging
  EXPECT_FALSE(f.s->dragging);
  EXPECT_EQ(f.reports, (std::vector<Report>{{true, 70}, {true, 50}}));
  EXPECT_TRUE(f.press(50, 3));
  EXPECT_TRUE(f.s->dragging);
  f.release(50, 3);
  f.reports.clear();
  f.s->value = 12;
  EXPECT_TRUE(f.send(key(SDLK_BACKSPACE)));  // over the slider
  EXPECT_EQ(f.s->value, 50);
  EXPECT_EQ(f.reports, (std::vector<Report>{{true, 50}}));
  // NaN stands for no default: the key is still consumed, but the value stays and nothing is
  // reported.
  f.s->default_value = NAN;
  f.reports.clear();
  EXPECT_TRUE(f.send(key(SDLK_BACKSPACE)));
  EXPECT_EQ(f.s->value, 50);
  EXPECT_TRUE(f.reports.empty());
}

TEST(Slider, ThePointerReturnsToTheShownValue) {
  SliderFixture f;
  f.s->set_companding_power(2);
  f.s->value = 0;
  f.press(60);
  f.release(60);
  EXPECT_TRUE(f.system.warps.empty());  // a drag that did not move leaves the pointer
  // Even a drag that never moved commits on release, with the value unchanged.
  EXPECT_EQ(f.reports.back(), (Report{true, 0}));
  f.press(60);
  f.move(30);
  f.release(60);
  ASSERT_EQ(f.system.warps.size(), 1u);
  // The inverse of the companding: with power 2 the value is 100 * t * t, so a value of 25 would
  // sit at t = 0.5, which is x = 110. A linear placement would put the pointer elsewhere.
  const float t = std::sqrt(f.s->value / 100);
  EXPECT_NEAR(f.system.warps[0].x, 10 + t * 200, 1e-3);
  EXPECT_NEAR(f.system.warps[0].y, 20, 1e-3);
}

TEST(Slider, DraggingPastTheEndsStaysANumber) {
  SliderFixture f(0, 1);
  f.s->set_companding_power(2.5f);  // a power that gives no number below 0
  f.s->value = 0.1f;
  f.press();
  // 300 units are about one and a half times the whole range, so the position goes well below 0.
  // It has to be clamped before the power is applied, since a negative base with a fractional
  // exponent gives NaN, which would then stick to the value.
  f.move(-300);
  EXPECT_EQ(f.s->value, 0);
  f.move(+1000);
  EXPECT_EQ(f.s->value, 1);
  for (const Report &r : f.reports) EXPECT_FALSE(std::isnan(r.value));
}

TEST(Slider, UnrangedSlidersMoveFreely) {
  SliderFixture f(1, 0);
  f.press();
  f.move(100);
  EXPECT_NEAR(f.s->value, 100 * 0.5f * 1.01f, 1e-3);
  // The two motions add up to -300 units, so the value ends near -151.5, beyond both min and max.
  f.move(-400);
  EXPECT_NEAR(f.s->value, -300 * 0.5f * 1.01f, 1e-3);
}

TEST(Slider, WheelOnlyWhenEnabled) {
  SliderFixture f;
  // The pointer has to be over the slider first, as the wheel event carries no position here.
  f.send(motion(50, 20));
  EXPECT_FALSE(f.send(wheel(0, 1)));
  f.s->wheel_enabled = true;
  EXPECT_TRUE(f.send(wheel(0, 1)));
  // One notch is worth 0.3 units of width: 100 / 200 * 0.3 = 0.15. The flipped event has the same
  // y but counts the other way, which brings the value back to 0.
  EXPECT_NEAR(f.s->value, 100.0f / 200 * 0.3f, 1e-5);
  SDL_Event flipped = wheel(0, 1);
  flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  f.send(flipped);
  EXPECT_NEAR(f.s->value, 0, 1e-5);
  EXPECT_EQ(f.reports.size(), 2u);
  EXPECT_FALSE(f.reports[0].final);
}

TEST(Slider, LayoutFromThePaddings) {
  WidgetFixture f;
  Slider track, knob;
  knob.style = Slider::KNOB;
  f.lay_out(track);
  f.lay_out(knob);
  EXPECT_EQ(track.size.x, 106);
  EXPECT_EQ(track.min_size.x, 56);
  EXPECT_EQ(track.size.y, 26);
  EXPECT_EQ(knob.size.x, 40);
  EXPECT_EQ(knob.size.y, 40);
}

Color rgba(int r, int g, int b, int a = 255) { return vg::color_rgba(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }

// Each row replaces the background of one shared slider, then checks the number of segments and
// one colour sampled from the ramp.
TEST(Slider, TrackBackgroundsSampleTheirRamps) {
  Slider s;
  s.min = -M_PI;
  s.max = M_PI;
  struct Case {
    const char *what;
    std::function<void()> set;
    int segments;
    float t;
    Color expected;
  };
  const Case cases[] = {
      {"linear", [&] { s.set_background_color_linear_gradient(rgba(0, 100, 200, 255), rgba(255, 0, 0, 55)); }, 1, 0.5f,
       rgba(127, 50, 100, 155)},
      {"temperature blue first", [&] { s.set_background_color_temperature_gradient(true, 0.5f); }, 1, 0,
       rgba(71, 124, 178, 127)},
      {"temperature amber first", [&] { s.set_background_color_temperature_gradient(false, 1); }, 1, 0,
       rgba(178, 124, 71)},
      {"tint at the right", [&] { s.set_background_color_tint_gradient(1); }, 1, 1, rgba(178, 71, 178)},
      {"contrast at the start", [&] { s.set_background_color_contrast(0.5f, 1.5f, 0.3f, 0.8f); }, 16, 0,
       rgba(127, 127, 127, 204)},
      {"saturation hue unwrapped", [&] { s.set_background_color_saturation_gradient(1); }, 8, 1,
       hsv_to_rgba(1.2f, 0.8f / (1 + std::exp(-3.5f)), 0.8f, 1)},
      {"hue from the value", [&] { s.set_background_color_hue_gradient(0.25f, 1); }, 5, 0.5f,
       hsv_to_rgba(0.25f, 0.6f, 0.5f, 1)},
      {"full hue", [&] { s.set_background_color_full_hue_gradient(1); }, 10, 0.5f, hsv_to_rgba(0.5f, 0.6f, 0.7f, 1)},
      {"hue saturation", [&] { s.set_background_color_hue_saturation_gradient(0.1f, 1); }, 5, 0.5f,
       hsv_to_rgba(0.1f, 0.6f / (1 + std::exp(0.0f)), 0.5f, 1)},
  };
  // The sampler takes both the place on the track t and the value there. With the range from -pi
  // to pi, t = 0.5 means a value of about 0, so the rows for hue from the value expect their base
  // hue unshifted.
  for (const Case &c : cases) {
    c.set();
    EXPECT_EQ(s.background_segments, c.segments) << c.what;
    const float v = s.min + c.t * (s.max - s.min);
    EXPECT_EQ(s.background_color(c.t, v), c.expected) << c.what;
  }
  // OKLCh: hue in turns, through XYZ to linear sRGB and a square root.
  s.set_background_color_oklch_hue_gradient(1);
  EXPECT_EQ(s.background_segments, 10);
  // Hue 0 puts the whole chroma of 0.16 on the first opponent axis, hence {0.6, 0.16, 0}.
  const Eigen::Vector3d lin = color::sRGBToXYZMatrix().inverse() * color::OKLabToXYZ({0.6, 0.16, 0});
  const Color c = s.background_color(0, 0);
  // Red is in the lowest byte. The clamp comes before the root because a colour outside sRGB can
  // have a negative channel, whose root is NaN; the tolerance of 1 allows for rounding or
  // truncation to a byte.
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(int((c >> (8 * k)) & 0xFF), std::sqrt(std::clamp(lin[k], 0.0, 1.0)) * 255, 1.0) << k;
  EXPECT_EQ(alpha_of(c), 255);
}

TEST(Slider, AColourTrackIsOneShapeThroughItsSamples) {
  SliderFixture f(-1, 1);
  f.s->set_background_color_saturation_gradient(1);  // 8 segments
  f.s->background_opacity = 0.5f;                     // translucent: overlapping pieces would show
  f.frame();
  const vg::CommandListHandle track = f.ctx.layers[0].lists[1];
  const std::vector<vg::Command> &cmds = f.commands(0, 1);
  const vg::Command *stops = nullptr;
  int fills = 0;
  for (const vg::Command &c : cmds) {
    if (c.type == vg::CommandType::LinearGradientStops) stops = &c;
    fills += c.type == vg::CommandType::FillGradient || c.type == vg::CommandType::FillColor;
  }
  // Several fills would overlap at their seams, and at half opacity the seams would show.
  EXPECT_EQ(fills, 1);
  ASSERT_NE(stops, nullptr);
  // From the track's left end to its right end, through the samples at the segment boundaries.
  EXPECT_EQ(stops->f[0], 10);
  EXPECT_EQ(stops->f[2], 210);
  // Eight segments have nine boundaries, and each stop is one four-byte colour stored in the text
  // bytes of the list.
  ASSERT_EQ(stops->text_length, 4u * 9);
  const std::string &bytes = *vg::getCommandText(f.rec.ctx, track);
  for (int i = 0; i <= 8; ++i) {
    Color c;
    // Copied byte by byte because the offset into the text need not be aligned for a Color.
    std::memcpy(&c, bytes.data() + stops->text_offset + 4 * i, 4);
    const float t = float(i) / 8;
    EXPECT_EQ(c, fade(f.s->background_color(t, -1 + 2 * t), 0.5f)) << i;
  }
}

// The box of every text the theme drew on the slider: {x0, y0, x1, y1}.
std::vector<std::array<float, 4>> text_boxes(WidgetFixture &f) {
  std::vector<std::array<float, 4>> boxes;
  const std::string &bytes = *vg::getCommandText(f.rec.ctx, f.ctx.layers[0].lists[3]);
  for (const vg::Command &c : f.commands(0, 3)) {
    if (c.type != vg::CommandType::Text) continue;
    // Font, size and alignment are taken from the command itself, so the box measured is that of
    // the text as drawn.
    vg::TextConfig cfg;
    cfg.font.idx = c.handle;
    cfg.size = c.f[2];
    cfg.align = c.flags;
    std::array<float, 4> b;
    const char *s = bytes.data() + c.text_offset;
    // The bytes of all texts in the list lie in one string, so the end has to be passed: a text is
    // not closed by a null of its own.
    vg::measureText(f.rec.ctx, cfg, c.f[0], c.f[1], s, s + c.text_length, b.data());
    boxes.push_back(b);
  }
  return boxes;
}

TEST(Slider, TheValueMarkerLeavesTheTextsFree) {
  struct Case {
    const char *what;
    float min, max, value;
    bool crosses;  // a text lies where the marker is
  };
  const Case cases[] = {{"zero in the middle", -5, 5, 0, true},
                        {"at the left end", 0, 100, 0, true},
                        {"at the right end", 0, 100, 100, true},
                        {"between the texts", 0, 100, 25, false}};
  for (const Case &c : cases) {
    SliderFixture f(c.min, c.max);
    f.s->value = c.value;
    f.s->suffix = " EV";
    f.s->left_text = "Low";
    f.s->right_text = "High";
    f.frame();
    // Where the marker should be centred: value 25 of 0 to 100 gives x = 60, and 0 of -5 to 5
    // gives x = 110.
    const float mx = 10 + (c.value - c.min) / (c.max - c.min) * 200;
    float covered = 0;
    for (const vg::Command &m : f.commands(0, 2)) {
      if (m.type != vg::CommandType::Rect) continue;
      EXPECT_LE(std::abs(m.f[0] + m.f[2] / 2 - mx), 1.0f) << c.what;
      for (const std::array<float, 4> &t : text_boxes(f)) {
        // Boxes that only touch at an edge do not count as overlapping.
        const bool overlap = m.f[0] < t[2] && t[0] < m.f[0] + m.f[2] && m.f[1] < t[3] && t[1] < m.f[1] + m.f[3];
        EXPECT_FALSE(overlap) << c.what << ": marker at " << m.f[0] << "," << m.f[1] << " over text at " << t[0];
      }
      // Adds up the heights of the marker's pieces, so a marker split around a text and one drawn
      // whole are measured alike.
      covered += m.f[3];
    }
    // The whole height when it is clear of the texts, its two ends above and below them else.
    if (c.crosses) {
      // The lower bound fails when no marker is drawn at all, which the overlap checks alone would
      // let pass.
      EXPECT_GT(covered, 2) << c.what;
      EXPECT_LT(covered, 26 - 10) << c.what;
    } else {
      EXPECT_EQ(covered, 26) << c.what;
    }
  }
}

// Key and gesture hints sit left of the value; on a slider too narrow for both they are left out,
// never drawn over the value.
TEST(Slider, HintsNeverCoverTheValue) {
  struct Case {
    const char *what;
    float width;
    bool hints_drawn;
  };
  const Case cases[] = {{"wide", 200, true}, {"narrow", 90, false}};
  for (const Case &c : cases) {
    SliderFixture f(0, 1);
    f.s->size.x = c.width;
    f.s->decimals = 4;
    f.s->value = 0.5f;
    f.s->key_hint = "\x03key-up(D)\x02";
    f.s->gesture_hint = "\x03move\x02";
    f.frame();
    const std::vector<std::array<float, 4>> boxes = text_boxes(f);
    ASSERT_FALSE(boxes.empty()) << c.what;
    // The value is the one text centred on the slider.
    const float centre = 10 + c.width / 2;
    const std::array<float, 4> *value = nullptr;
    for (const std::array<float, 4> &b : boxes)
      if (std::abs((b[0] + b[2]) / 2 - centre) < 1) value = &b;
    ASSERT_NE(value, nullptr) << c.what;
    size_t others = 0;
    for (const std::array<float, 4> &b : boxes) {
      // Compared by address, so a hint that happened to have the same box as the value would still
      // be counted and checked.
      if (&b == value) continue;
      ++others;
      EXPECT_LE(b[2], (*value)[0]) << c.what << ": a hint reaches over the value";
    }
    // The wide row has to draw at least one hint; otherwise the check above would pass with
    // nothing to compare.
    EXPECT_EQ(others > 0, c.hints_drawn) << c.what;
  }
}

}  // namespace
