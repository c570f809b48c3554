// Usage hints: the offer rule with its hysteresis and two-minute pause, the hints button's
// text, icon and shake, the list's order, and the animations as functions of time.
#include "pelmora/plugins/ui/UsageHints.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pelmora/ui/components/Toolbar.h"
#include "vunt/Button.h"
#include "vunt/Container.h"
#include "vunt/Label.h"
#include "vunt/Popup.h"
#include "window_fixture.h"

namespace {

using namespace pelmora::plugins::ui;
using pelmora_test::WindowFixture;

// A hint whose relevance the test sets.
class Hint : public UsageHint {
 public:
  explicit Hint(std::string n) {
    name = std::move(n);
    icon = "\U000F06E8";
  }
  std::unique_ptr<vunt::Container> build_content(pelmora::Application *) override {
    ++built;
    auto c = std::make_unique<vunt::Container>();
    c->add_label("content of " + name);
    return c;
  }
  void update_relevance(pelmora::Application *, float) override { relevance = next; }
  float next = 0;
  int built = 0;
};

struct HintsFixture : WindowFixture {
  HintsFixture() : plugin(app()) {}
  Hint *add(const char *name) {
    plugin.m_hints.push_back(std::make_unique<Hint>(name));
    return static_cast<Hint *>(plugin.m_hints.back().get());
  }
  vunt::Button &button() { return *window->toolbar->tips_button; }
  UsageHints plugin;
};

// A container of the popup by its name.
vunt::Container *find_container(vunt::Container &c, std::string_view name) {
  if (c.name == name) return &c;
  for (const auto &child : c.children)
    if (auto *sub = dynamic_cast<vunt::Container *>(child.get()))
      if (vunt::Container *found = find_container(*sub, name)) return found;
  return nullptr;
}

TEST(UsageHints, ButtonTexts) {
  EXPECT_EQ(hints_button_text(0), "Hints");
  EXPECT_EQ(hints_button_text(1), "1 hint");
  EXPECT_EQ(hints_button_text(2), "2 hints");
  EXPECT_EQ(hints_button_text(12), "12 hints");
}

TEST(UsageHints, OfferedAboveEightTenthsWithdrawnBelowHalf) {
  HintsFixture f;
  Hint *h = f.add("h");
  f.system.now_ms = 120001;  // more than two minutes after "never"
  struct Step {
    float relevance;
    bool offered;
  };
  // 0.8f itself lies just above 0.8 (four steps of 0.2f land on it): the float below it is the edge.
  const Step steps[] = {{0.79999995f, false}, {0.8f, true}, {0.6f, true}, {0.5f, true}, {0.49f, false}, {0.7f, false},
                        {0.9f, true}};
  for (const Step &s : steps) {
    h->next = s.relevance;
    f.plugin.update(0.016f);
    EXPECT_EQ(h->offered, s.offered) << s.relevance;
    EXPECT_EQ(f.plugin.m_offer_count, s.offered ? 1 : 0);
  }
}

TEST(UsageHints, AHintShownLessThanTwoMinutesAgoWaits) {
  HintsFixture f;
  Hint *h = f.add("h");
  h->next = 1.0f;
  f.system.now_ms = 200000;
  h->last_shown_ms = 200000 - 120000;
  f.plugin.update(0.016f);
  EXPECT_FALSE(h->offered);
  f.system.now_ms += 1;
  f.plugin.update(0.016f);
  EXPECT_TRUE(h->offered);
}

TEST(UsageHints, TwoOffersInOneFrameShakeOnceAndCount) {
  HintsFixture f;
  f.system.now_ms = 130000;
  Hint *a = f.add("a");
  Hint *b = f.add("b");
  f.plugin.update(0.016f);
  EXPECT_EQ(f.button().text_layout.text, "Hints");
  EXPECT_EQ(f.button().icon, "\U000F0335");
  EXPECT_FALSE(f.button().has_color);
  a->next = b->next = 0.95f;
  f.plugin.update(0.016f);
  EXPECT_EQ(f.button().text_layout.text, "2 hints");
  EXPECT_EQ(f.button().icon, "\U000F06E8");
  EXPECT_TRUE(f.button().has_color);
  EXPECT_EQ(f.button().color, 0xff5ab4cdu);
  EXPECT_EQ(f.plugin.m_fly_start_ms, 130000u);
  const uint64_t shaking_until = f.button().shake_until;
  EXPECT_GT(shaking_until, 130000u);
  f.system.now_ms += 100;
  f.plugin.update(0.016f);  // no new offer: no new shake
  EXPECT_EQ(f.button().shake_until, shaking_until);
  EXPECT_EQ(f.plugin.m_fly_start_ms, 130000u);
}

TEST(UsageHints, DisabledHintsStandStill) {
  HintsFixture f;
  f.system.now_ms = 130000;
  Hint *h = f.add("h");
  h->next = 1.0f;
  f.plugin.ui_enable_usage_hints.set(false);
  f.plugin.update(0.016f);
  EXPECT_FALSE(h->offered);
  EXPECT_EQ(h->relevance, 0.0f);
}

TEST(UsageHints, TheButtonOpensTheListWithOfferedHintsFirst) {
  HintsFixture f;
  f.system.now_ms = 130000;
  Hint *quiet = f.add("quiet");
  Hint *loud = f.add("loud");
  loud->next = 0.9f;
  quiet->next = 0.3f;
  f.plugin.update(0.016f);
  f.button().click();
  ASSERT_NE(f.plugin.m_popup, nullptr);
  // Offered in this frame, the hint counts as new: its content opens by itself.
  EXPECT_EQ(f.plugin.m_current, loud);
  EXPECT_EQ(loud->built, 1);
  // The content: the title two sizes above a label's, then what the hint built.
  vunt::Container *content = find_container(*f.plugin.m_popup, "Hint Content");
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->children.size(), 2u);
  auto *title = dynamic_cast<vunt::Label *>(content->children[0].get());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "\U000F06E8 loud");
  EXPECT_EQ(title->text_size_index(), 4);
  EXPECT_FLOAT_EQ(title->opacity, 0.7f);
  EXPECT_EQ(loud->last_shown_ms, 130000);
  EXPECT_EQ(f.plugin.continuous_updates, 1);
  f.plugin.m_popup->close();
  f.frame();
  EXPECT_EQ(f.plugin.m_popup, nullptr);
  EXPECT_EQ(f.plugin.m_current, nullptr);
  EXPECT_EQ(f.plugin.continuous_updates, 0);
}

// The list's rows as the user sees them: a marker for a new offer, then the hint's name.
std::vector<std::string> list_rows(vunt::Popup &popup) {
  std::vector<std::string> rows;
  vunt::Container *list = find_container(popup, "Hint List");
  if (!list) return rows;
  for (size_t i = 0; i + 1 < list->children.size(); i += 2) {
    const bool marked = dynamic_cast<vunt::Label *>(list->children[i].get()) != nullptr;
    const auto *button = dynamic_cast<vunt::Button *>(list->children[i + 1].get());
    rows.push_back((marked ? "new " : "") + (button ? button->text_layout.text : std::string("?")));
  }
  return rows;
}

TEST(UsageHints, OfferedHintsListLatestFirstAndAreNewForFourSeconds) {
  HintsFixture f;
  Hint *early = f.add("early");
  Hint *late = f.add("late");
  Hint *low = f.add("low");
  Hint *mid = f.add("mid");
  low->next = 0.2f;
  mid->next = 0.4f;
  f.system.now_ms = 130000;
  early->next = 0.9f;
  f.plugin.update(0.016f);
  f.system.now_ms = 133000;
  late->next = 0.9f;
  f.plugin.update(0.016f);
  EXPECT_EQ(early->offered_at_ms, 130000);
  EXPECT_EQ(late->offered_at_ms, 133000);

  // 4.5 s after the first offer, 1.5 s after the second: only the second is new.
  f.system.now_ms = 134500;
  f.button().click();
  ASSERT_NE(f.plugin.m_popup, nullptr);
  EXPECT_EQ(list_rows(*f.plugin.m_popup), (std::vector<std::string>{"new late", "early", "mid", "low"}));
  EXPECT_EQ(f.plugin.m_current, late);
  f.plugin.m_popup->close();
  f.frame();

  // Long after both offers nothing is new, and the content waits for a choice.
  f.system.now_ms = 140000;
  f.button().click();
  ASSERT_NE(f.plugin.m_popup, nullptr);
  EXPECT_EQ(list_rows(*f.plugin.m_popup), (std::vector<std::string>{"late", "early", "mid", "low"}));
  EXPECT_EQ(f.plugin.m_current, nullptr);
  f.plugin.m_popup->close();
  f.frame();

  // A withdrawn hint offered again takes the time of its new offer (and the lead of the list).
  early->next = 0.1f;
  f.plugin.update(0.016f);
  f.system.now_ms = 300000;
  early->next = 0.9f;
  f.plugin.update(0.016f);
  EXPECT_EQ(early->offered_at_ms, 300000);
  f.system.now_ms = 301000;
  f.button().click();
  ASSERT_NE(f.plugin.m_popup, nullptr);
  EXPECT_EQ(list_rows(*f.plugin.m_popup), (std::vector<std::string>{"new early", "late", "mid", "low"}));
}

TEST(HintAnimations, KeyCapsDownAtTheirPhase) {
  struct Case {
    bool hold;
    float t;
    bool down;
  };
  const Case cases[] = {{false, 0.1f, false}, {false, 0.79f, false}, {false, 0.85f, true}, {false, 1.5f, false},
                        {false, 1.9f, true},  {true, 0.1f, false},   {true, 0.3f, true},    {true, 1.9f, true},
                        {true, 2.1f, false}};
  for (const Case &c : cases) {
    KeyAnimation a;
    a.key = "E";
    a.key_length = 1;
    a.hold = c.hold;
    a.elapsed = c.t;
    EXPECT_EQ(key_animation_text(a), c.down ? "\x03key-down(E)\x02" : "\x03key-up(E)\x02") << c.hold << " " << c.t;
  }
}

TEST(HintAnimations, MouseFlashesOncePerClick) {
  struct Case {
    int button, clicks;
    float t;
    const char *shown;
  };
  const Case cases[] = {{0, 1, 0.5f, "mouse"},   {0, 1, 0.75f, "lclick"}, {0, 1, 1.0f, "mouse"},
                        {0, 2, 1.0f, "lclick"},  {2, 2, 2.2f, "rclick"},  {1, 1, 0.8f, "scroll"},
                        {0, 0, 0.75f, "mouse"},  {7, 1, 0.75f, "mouse"}};
  for (const Case &c : cases) {
    MouseAnimation a;
    a.button = c.button;
    a.clicks = c.clicks;
    a.elapsed = c.t;
    EXPECT_EQ(mouse_animation_text(a), std::string("\x03") + c.shown + "\x02") << c.button << " " << c.t;
  }
}

TEST(HintAnimations, SequenceShowsEachEntryFromItsStartAndLoops) {
  HintsFixture f;
  vunt::Container content;
  SequenceAnimation a;
  a.label = add_label(content);
  a.loop = 2.0f;
  a.entries[0] = {0.0f, "one"};
  a.entries[1] = {0.5f, "two"};
  struct Step {
    float dt;
    const char *shown;
  };
  const Step steps[] = {{0.1f, "one"}, {0.3f, "one"}, {0.2f, "two"}, {1.0f, "two"}, {0.5f, "one"}, {0.6f, "two"}};
  for (const Step &s : steps) {
    animate_sequence(a, f.app(), s.dt);
    EXPECT_EQ(a.label->text(), s.shown) << a.elapsed;
  }
}

}  // namespace
