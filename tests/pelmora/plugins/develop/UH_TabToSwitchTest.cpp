// The Tab hint: Grid-tab clicks against other ways to the grid, as the toolbar and the develop
// view count them, its content and its key-cap animation.
#include "develop_hints_fixture.h"
#include "pelmora/ui/components/Toolbar.h"
#include "vunt/Button.h"
#include "vunt/Container.h"
#include "vunt/Label.h"

namespace pelmora::plugins::ui {
namespace {

// Moves between workspaces through the real window and toolbar, then checks how the hint turns two
// counters into a relevance. Both helpers start from develop: a click on the Grid tab raises
// mouse_switches and develop_to_grid_switches, the other way raises only the second. Relevance
// follows only when update_relevance or the plugin's own update runs, so the tests switch first
// and update afterwards. The last test leaves the counters alone and looks at the content the hint
// builds and at the key cap that animate redraws.
class TabToSwitchHint : public DevelopHints {
 protected:
  // From develop to the grid by a click on the Grid tab, or another way (as Tab and :g do).
  void to_grid_by_click() {
    window->show_develop_workspace();
    window->toolbar->grid_tab->click();
  }
  void to_grid_otherwise() {
    window->show_develop_workspace();
    window->show_grid_workspace();
  }
};

TEST_F(TabToSwitchHint, RelevantWhenTheGridTabIsTheUsualWay) {
  struct Case {
    const char *what;
    float relevance_before;
    int clicks, others;
    float relevance_after;
  };
  // Four clicks raise the relevance to 1 only while they outnumber the other ways: 4 against 3
  // rises, 4 against 4 keeps 0.3. Seven other ways lower it to 0 only while they outnumber the
  // clicks: 7 against 3 falls, 7 against 7 keeps.
  const Case cases[] = {
      {"four clicks", 0, 4, 0, 1},
      {"four clicks, three other ways", 0, 4, 3, 1},
      {"three clicks: keeps its value", 0.3f, 3, 0, 0.3f},
      {"as many other ways as clicks: keeps", 0.3f, 4, 4, 0.3f},
      {"seven other ways", 1, 0, 7, 0},
      {"seven other ways, three clicks", 1, 3, 7, 0},
      {"six other ways: keeps", 1, 0, 6, 1},
      {"seven of each: keeps", 0.3f, 7, 7, 0.3f},
  };
  for (const Case &c : cases) {
    // The cases share one hint, so counts left from the row before would add to this one.
    tab->mouse_switches = tab->develop_to_grid_switches = 0;
    tab->relevance = c.relevance_before;
    for (int i = 0; i < c.clicks; ++i) to_grid_by_click();
    for (int i = 0; i < c.others; ++i) to_grid_otherwise();
    EXPECT_EQ(tab->mouse_switches, c.clicks) << c.what;
    EXPECT_EQ(tab->develop_to_grid_switches, c.clicks + c.others) << c.what;
    EXPECT_TRUE(app->in_grid_workspace()) << c.what;
    tab->update_relevance(app.get(), 0.016f);
    EXPECT_FLOAT_EQ(tab->relevance, c.relevance_after) << c.what;
  }
}

TEST_F(TabToSwitchHint, GridTabClicksCountFromAnyWorkspace) {
  for (int i = 0; i < 4; ++i) {
    window->show_configuration_workspace();
    window->toolbar->grid_tab->click();
    EXPECT_TRUE(app->in_grid_workspace());
  }
  EXPECT_EQ(tab->mouse_switches, 4);
  // Clicks made outside develop raise only the click count, so it can exceed the develop count; 4
  // against 0 still gives full relevance.
  EXPECT_EQ(tab->develop_to_grid_switches, 0);
  tab->update_relevance(app.get(), 0.016f);
  EXPECT_EQ(tab->relevance, 1.0f);
  // Leaving develop for the configuration is no switch to the grid.
  window->show_develop_workspace();
  window->show_configuration_workspace();
  EXPECT_EQ(tab->develop_to_grid_switches, 0);
}

TEST_F(TabToSwitchHint, OfferedThroughThePluginAfterFourClicks) {
  for (int i = 0; i < 4; ++i) to_grid_by_click();
  // Relevance is not updated by hand here, so the plugin's update has to carry the counts through
  // to the offer and the toolbar text.
  hints->update(0.016f);
  EXPECT_TRUE(tab->offered);
  EXPECT_EQ(window->toolbar->tips_button->text_layout.text, "1 hint");
}

TEST_F(TabToSwitchHint, ContentAndTheTabKeyPressedInTheLastFifthOfEachSecond) {
  std::unique_ptr<vunt::Container> content = tab->build_content(app.get());
  ASSERT_EQ(content->children.size(), 3u);
  auto *why = dynamic_cast<vunt::Label *>(content->children[0].get());
  auto *alternative = dynamic_cast<vunt::Label *>(content->children[1].get());
  ASSERT_NE(why, nullptr);
  ASSERT_NE(alternative, nullptr);
  EXPECT_EQ(why->text(),
            "Switching back and forth between \U000F1B20\u00A0Develop and \U000F0570\u00A0Grid with these buttons is "
            "slow.Instead try to use the \x03key-up(\U000F0312 )\x02 key (Tab) to switch.");
  EXPECT_EQ(why->text_size_index(), 3);
  EXPECT_EQ(alternative->text(),
            "Alternatively, you may use the command bar (accessed through \x03key-up(:)\x02), with the command :g to "
            "go to the \U000F0570\u00A0Grid, or :d to go to the \U000F1B20\u00A0Develop workspace.");
  EXPECT_EQ(alternative->text_size_index(), 2);
  EXPECT_FLOAT_EQ(alternative->opacity, 0.8f);
  ASSERT_NE(tab->key.label, nullptr);
  EXPECT_EQ(tab->key.label->parent, content->children[2].get());
  EXPECT_EQ(std::string(tab->key.key, tab->key.key_length), "\U000F0312 ");

  struct Step {
    float dt;
    bool down;
  };
  // The time adds up to 0.5, 0.85, 0.95, 1.05, 1.85 and 2.05 seconds; the key is down where the
  // part after the whole second is 0.8 or more.
  const Step steps[] = {{0.5f, false}, {0.35f, true}, {0.1f, true}, {0.1f, false}, {0.8f, true}, {0.2f, false}};
  for (const Step &s : steps) {
    tab->animate(app.get(), nullptr, s.dt);
    EXPECT_EQ(tab->key.label->text(), std::string("\x03") + (s.down ? "key-down(" : "key-up(") + "\U000F0312 )\x02")
        << tab->key.elapsed;
  }
  // The content dies with this test body while the hint lives on in the plugin, so its plain
  // pointer to the label must not outlast it.
  tab->key.label = nullptr;  // the content goes
}

}  // namespace
}  // namespace pelmora::plugins::ui
