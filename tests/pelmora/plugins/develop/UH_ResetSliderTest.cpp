// The reset hint: what counts as a hand-made reset of a panel slider, once per hover, the
// offer after four of them, its content and its double-click animation.
#include <cmath>

#include "develop_hints_fixture.h"
#include "pelmora/ui/components/Toolbar.h"
#include "pelmora/ui/develop/AdjustmentsPanel.h"
#include "vunt/Button.h"
#include "vunt/Container.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"

namespace pelmora::plugins::ui {
namespace {

// Works on the panel's own exposure slider, whose range, default and value the tests overwrite.
// Frames are simulated by setting the hovered widget by hand and then updating the hint once.
class ResetSliderHint : public DevelopHints {
 protected:
  void SetUp() override {
    DevelopHints::SetUp();
    window->show_develop_workspace();
    slider = ws->m_adjustments->m_exposure;
    ASSERT_NE(slider, nullptr);
  }
  // One call is one frame: the hint sees the slider only as it is at this moment, so its value has
  // to be set first.
  void hover(vunt::Slider *s) {
    window->gui()->hovered = s;
    reset->update_relevance(app.get(), 0.016f);
  }
  void leave() { hover(nullptr); }
  // Hover at `from`, drag to `to` while hovering, then move the mouse off.
  void drag(float from, float to) {
    // Set before the first hovered frame, because the value found there decides whether the hover
    // can count.
    slider->value = from;
    hover(slider);
    slider->value = to;
    hover(slider);
    leave();
  }

  vunt::Slider *slider = nullptr;
};

TEST_F(ResetSliderHint, RegisteredBeforeTheTabHintWithTheirTitles) {
  EXPECT_EQ(reset_index + 1, tab_index);
  EXPECT_EQ(reset->name, "Double-click to reset");
  EXPECT_EQ(reset->icon, "\U000F037D");
  EXPECT_EQ(tab->name, "Tab to switch workspaces");
  EXPECT_EQ(tab->icon, "\U000F0312");
  // The casts give the braced list one element type; with two different pointer types it could not
  // be deduced.
  for (const UsageHint *h : {static_cast<UsageHint *>(reset), static_cast<UsageHint *>(tab)}) {
    EXPECT_TRUE(h->own_dimming);
    EXPECT_EQ(h->offered_at_ms, k_never_ms);
    EXPECT_EQ(h->last_shown_ms, k_never_ms);
  }
}

// Near means within 5 % of the range, and exactly on the edge fails at both ends: with a range of
// 10 the start must be more than 0.5 away and the end less than 0.5 away. With 0 to 100 the limit
// is 5, so from 60 to 54 around 50 counts: 10 away, then 4.
TEST_F(ResetSliderHint, OnlyABackToDefaultByHandCounts) {
  struct Case {
    const char *what;
    float min, max, default_value, from, to;
    bool counts;
  };
  // Range 10: within 0.5 of the default counts as at it.
  const Case cases[] = {
      {"away, then back", -5, 5, 0, 2, 0.1f, true},
      {"away, then back exactly", -5, 5, 1, -3, 1, true},
      {"away, then nearer but not near", -5, 5, 0, 2, 0.6f, false},
      {"started near the default", -5, 5, 0, 0.3f, 0, false},
      {"started at the edge of near", -5, 5, 0, 0.5f, 0, false},
      {"ended at the edge of near", -5, 5, 0, 3, 0.5f, false},
      {"moved away from the default", -5, 5, 0, 0, 3, false},
      {"no default", -5, 5, NAN, 2, 0, false},
      {"no range", 1, 1, 0, 2, 0, false},
      {"minimum above maximum", 5, -5, 0, 2, 0, false},
      {"a wider range widens near", 0, 100, 50, 60, 54, true},
  };
  // Each case gets a new hint, because relevance adds up and a counted case would otherwise carry
  // over into the next.
  for (const Case &c : cases) {
    *reset = UH_ResetSlider(ws);
    slider->min = c.min;
    slider->max = c.max;
    slider->default_value = c.default_value;
    drag(c.from, c.to);
    EXPECT_FLOAT_EQ(reset->relevance, c.counts ? 0.2f : 0.0f) << c.what;
    // The slider is tracked whether or not the hover counts, and stays so after the mouse has
    // left.
    EXPECT_EQ(reset->tracked_slider, slider) << c.what;
  }
}

TEST_F(ResetSliderHint, CountsOncePerHoverWhenTheMouseLeaves) {
  slider->min = -5;
  slider->max = 5;
  slider->default_value = 0;
  slider->value = 3;
  hover(slider);
  // The start at 3 is more than 0.5 from the default, so the first hovered frame arms the hint.
  EXPECT_TRUE(reset->armed);
  // Back and forth while hovering: nothing yet.
  for (float v : {0.0f, 2.0f, 0.0f}) {
    slider->value = v;
    hover(slider);
  }
  // The value has been back at the default twice, but the hover is judged only when it ends.
  EXPECT_EQ(reset->relevance, 0.0f);
  leave();
  // Leaving uses up the armed state, which is why further frames off the slider cannot count the
  // same hover again.
  EXPECT_FALSE(reset->armed);
  EXPECT_FLOAT_EQ(reset->relevance, 0.2f);
  leave();  // later frames off the slider add nothing
  EXPECT_FLOAT_EQ(reset->relevance, 0.2f);
  // A hover that starts at the default is no reset, even after a trip away and back.
  drag(0, 0);
  EXPECT_FLOAT_EQ(reset->relevance, 0.2f);
  // A second counted hover adds another 0.2 to the first.
  drag(-4, 0);
  EXPECT_FLOAT_EQ(reset->relevance, 0.4f);
}

TEST_F(ResetSliderHint, OnlyPanelSlidersInTheDevelopWorkspaceArm) {
  vunt::Slider loose;  // not in the panel
  hover(&loose);
  EXPECT_FALSE(reset->armed);
  EXPECT_EQ(reset->tracked_slider, nullptr);
  // The same panel slider is ignored outside the develop workspace; it is not even tracked.
  window->show_grid_workspace();
  hover(slider);
  EXPECT_FALSE(reset->armed);
  EXPECT_EQ(reset->tracked_slider, nullptr);
  window->show_develop_workspace();
  hover(slider);
  EXPECT_TRUE(reset->armed);
  // Clears the hovered widget that this test set by hand.
  leave();
}

TEST_F(ResetSliderHint, OfferedAfterFourResets) {
  slider->min = -5;
  slider->max = 5;
  slider->default_value = 0;
  vunt::Button &button = *window->toolbar->tips_button;
  // Runs the whole hint update instead of the hint alone. At 0.2 a reset, three make 0.6 and are
  // not enough; the fourth, at 0.8, brings the offer.
  for (int i = 1; i <= 4; ++i) {
    slider->value = 2;
    window->gui()->hovered = slider;
    hints->update(0.016f);
    slider->value = 0;
    window->gui()->hovered = nullptr;
    hints->update(0.016f);
    EXPECT_EQ(reset->offered, i == 4) << i;
  }
  // The toolbar button counts the hints on offer, so the tab hint must not have been offered along
  // the way.
  EXPECT_EQ(button.text_layout.text, "1 hint");
  EXPECT_GT(reset->offered_at_ms, k_never_ms);
}

TEST_F(ResetSliderHint, ContentShowsADoubleClickEveryOnePointTwoSeconds) {
  std::unique_ptr<vunt::Container> content = reset->build_content(app.get());
  // The order is fixed: introduction, mouse animation, invitation to try, trial slider. The
  // lookups below go by these positions.
  ASSERT_EQ(content->children.size(), 4u);
  auto *intro = dynamic_cast<vunt::Label *>(content->children[0].get());
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->text(), "Sliders can be reset to their default value by double clicking them.");
  EXPECT_EQ(intro->text_size_index(), 3);
  auto *try_it = dynamic_cast<vunt::Label *>(content->children[2].get());
  ASSERT_NE(try_it, nullptr);
  EXPECT_EQ(try_it->text(),
            "You may try it below. Drag the slider away from the default value, and then reset it by double "
            "clicking.");
  auto *trial = dynamic_cast<vunt::Slider *>(content->children[3].get());
  ASSERT_NE(trial, nullptr);
  EXPECT_EQ(trial->min, -5.0f);
  EXPECT_EQ(trial->max, 5.0f);
  EXPECT_EQ(trial->default_value, 0.0f);
  // The hint points straight at a label inside `content` without owning it, so the pointer has to
  // be cleared before the content is destroyed, as the last line does.
  ASSERT_NE(reset->mouse.label, nullptr);
  EXPECT_EQ(reset->mouse.label->parent, content->children[1].get());

  struct Step {
    float dt;
    const char *shown;
  };
  // Flashes in (0.7, 0.85) and (0.95, 1.1) of each 1.2 s.
  const Step steps[] = {{0.5f, "mouse"},  {0.25f, "lclick"}, {0.15f, "mouse"},  {0.1f, "lclick"},
                        {0.15f, "mouse"}, {0.7f, "mouse"},   {0.1f, "lclick"},  {0.25f, "lclick"}};
  // The steps add up to 0.5, 0.75, 0.9, 1.0, 1.15, 1.85, 1.95 and 2.2 s. From the sixth on the
  // time has wrapped past 1.2 s, giving 0.65, 0.75 and 1.0 within the cycle, so the last two fall
  // into the first and the second flash.
  for (const Step &s : steps) {
    reset->animate(app.get(), nullptr, s.dt);
    EXPECT_EQ(reset->mouse.label->text(), std::string("\x03") + s.shown + "\x02") << reset->mouse.elapsed;
  }
  reset->mouse.label = nullptr;  // the content goes
}

}  // namespace
}  // namespace pelmora::plugins::ui
