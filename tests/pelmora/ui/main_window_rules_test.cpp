// The main window's rules on a recording draw context: workspace switching and its hooks,
// the UI scale and the display scale, and the one plugin popup.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pelmora/ui/components/Toolbar.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"
#include "pelmora/ui/workspaces/Workspace.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Popup.h"
#include "window_fixture.h"

namespace {

using pelmora::ui::workspaces::CONFIGURATION;
using pelmora::ui::workspaces::DEVELOP;
using pelmora::ui::workspaces::GRID;
using pelmora_test::WindowFixture;

// Looks at the window before any frame is drawn. The root holds the toolbar in slot 0 and the
// shown workspace in slot 1, an order the other tests index into. Showing the first workspace is
// not a switch, so the recorder must still be empty.
TEST(MainWindow, StartsOnTheGridWithToolbarAboveAndNoHook) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  ASSERT_NE(w.ui_root, nullptr);
  EXPECT_EQ(w.ui_root->name, "UI Root Container");
  ASSERT_EQ(w.ui_root->children.size(), 2u);
  EXPECT_EQ(w.ui_root->children[0].get(), w.toolbar);
  EXPECT_EQ(w.ui_root->children[1].get(), w.grid_workspace->root);
  EXPECT_EQ(w.current_workspace, w.grid_workspace.get());
  EXPECT_EQ(w.current_kind(), GRID);
  EXPECT_EQ(w.grid_workspace->root->name, "Grid Workspace Root Container");
  EXPECT_EQ(w.develop_workspace->root->name, "Develop Workspace Root Container");
  EXPECT_EQ(w.configuration_workspace->root->name, "Configuration Workspace Root Container");
  EXPECT_EQ(w.develop_workspace->kind, DEVELOP);
  EXPECT_EQ(w.configuration_workspace->kind, CONFIGURATION);
  EXPECT_TRUE(w.toolbar->grid_tab->selected);
  EXPECT_TRUE(f.recorder.hooks.empty());
}

// All steps run on one window, so each starts from the workspace the step before it left. The two
// numbers after "switched" are the old and the new kind, 1 for the grid, 2 for develop and 4 for
// the configuration: going from develop to the configuration gives "switched 2 4". Asking for the
// workspace already shown gives an empty list.
TEST(MainWindow, SwitchingAnnouncesEnteredThenSwitchedAndNothingForTheShownOne) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  struct Step {
    void (pelmora::ui::MainWindow::*show)();
    int kind;
    std::vector<std::string> hooks;
  };
  const Step steps[] = {
      {&pelmora::ui::MainWindow::show_grid_workspace, GRID, {}},
      {&pelmora::ui::MainWindow::show_develop_workspace, DEVELOP, {"entered develop", "switched 1 2"}},
      {&pelmora::ui::MainWindow::show_develop_workspace, DEVELOP, {}},
      {&pelmora::ui::MainWindow::show_configuration_workspace, CONFIGURATION,
       {"entered configuration", "switched 2 4"}},
      {&pelmora::ui::MainWindow::show_grid_workspace, GRID, {"entered grid", "switched 4 1"}},
  };
  for (const Step &s : steps) {
    // Emptied before each step so that the comparison sees the hooks of this one switch, in order.
    f.recorder.hooks.clear();
    (w.*s.show)();
    EXPECT_EQ(w.current_kind(), s.kind);
    EXPECT_EQ(f.recorder.hooks, s.hooks) << "to " << s.kind;
    // The new workspace's root takes the place of the old one in slot 1; a root left attached
    // would make three children.
    ASSERT_EQ(w.ui_root->children.size(), 2u);
    EXPECT_EQ(w.ui_root->children[1].get(), w.current_workspace->root);
  }
}

TEST(MainWindow, TabClickSwitchesAndTheShownTabFiresNothing) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  w.toolbar->configuration_tab->click();
  EXPECT_EQ(w.current_kind(), CONFIGURATION);
  EXPECT_TRUE(w.toolbar->configuration_tab->selected);
  EXPECT_FALSE(w.toolbar->grid_tab->selected);
  // Drops the hooks of the first click, which did switch, so that only the second click is judged.
  f.recorder.hooks.clear();
  w.toolbar->configuration_tab->click();
  EXPECT_TRUE(f.recorder.hooks.empty());
}

TEST(MainWindow, HiddenWorkspaceKeepsItsComponents) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  // Raw pointers held across the switches: the workspace must keep its root alive while it is
  // detached, and put back the same object with the same child rather than build a new one.
  vunt::Container *develop_root = w.develop_workspace->root;
  auto *kept = develop_root->emplace<vunt::Container>();
  kept->name = "kept";
  w.show_develop_workspace();
  f.frame();
  w.show_grid_workspace();
  f.frame();
  EXPECT_FALSE(w.develop_workspace->shown());
  // Hiding detaches the root from the tree, which shows as a null parent.
  EXPECT_EQ(develop_root->parent, nullptr);
  w.show_develop_workspace();
  EXPECT_EQ(w.develop_workspace->root, develop_root);
  ASSERT_EQ(develop_root->children.size(), 1u);
  EXPECT_EQ(develop_root->children[0].get(), kept);
  EXPECT_EQ(develop_root->parent, w.ui_root);
}

TEST(MainWindow, WorkspaceActiveByMaskAndATrueAnswerAsksForARedraw) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  struct Case {
    void (pelmora::ui::MainWindow::*show)();
    bool active;
  };
  // The kinds are single bits, so GRID | CONFIGURATION is 1 | 4 = 5, and develop, 2, shares no bit
  // with it.
  const Case cases[] = {{&pelmora::ui::MainWindow::show_grid_workspace, true},
                        {&pelmora::ui::MainWindow::show_develop_workspace, false},
                        {&pelmora::ui::MainWindow::show_configuration_workspace, true}};
  for (const Case &c : cases) {
    (w.*c.show)();
    f.frame();
    // Cleared after the frame so that a set flag can only come from the query below. The query
    // with k_any_workspace comes after the flag is checked, because its answer is true for every
    // workspace and could set the flag too.
    f.gui().redraw_pending = false;
    EXPECT_EQ(w.is_workspace_active(GRID | CONFIGURATION), c.active);
    EXPECT_EQ(f.gui().redraw_pending, c.active);
    EXPECT_TRUE(w.is_workspace_active(pelmora::ui::workspaces::k_any_workspace));
  }
}

TEST(MainWindow, LayoutPassesAreAnnounced) {
  WindowFixture f;
  f.frame();
  // The first frame may take more than one layout pass, so later counts are compared with this
  // figure and not with a fixed one.
  const int after_first = f.recorder.layouts;
  EXPECT_GE(after_first, 1);
  f.frame();  // nothing changed: no layout, no hook
  EXPECT_EQ(f.recorder.layouts, after_first);
  f.window->show_configuration_workspace();
  f.frame();
  EXPECT_GT(f.recorder.layouts, after_first);
}

TEST(MainWindow, UiScaleStaysWithinHalfToThreeAndRefusesNonNumbers) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float set, stored;
  };
  // The order matters: a refused value leaves the stored scale alone, so the three non-numbers
  // expect the 1.5 set just before them. Infinity is refused, not clamped to 3. The last case
  // shows that a valid value is still taken afterwards.
  const Case cases[] = {{5.0f, 3.0f}, {0.1f, 0.5f}, {1.5f, 1.5f}, {nan, 1.5f}, {inf, 1.5f}, {-inf, 1.5f}, {3.0f, 3.0f}};
  for (const Case &c : cases) {
    w.set_ui_scale(c.set);
    EXPECT_FLOAT_EQ(f.gui().settings.scale, c.stored) << c.set;
    EXPECT_FLOAT_EQ(w.get_ui_scale(), c.stored);
  }
}

TEST(MainWindow, DisplayScaleFromWindowAndPixelSizes) {
  struct Case {
    int w, h, pw, ph;
    float ui_scale, display, total, root_w, root_h;
  };
  // The display scale is the larger of pw / w and ph / h, the total is that times the UI scale,
  // and the root is the pixel size over the total. In the third case 1500 / 1000 = 1.5 and 1300 /
  // 800 = 1.625, so 1.625 is used and the root is 1500 / 1.625 = 923.077 wide and 800 high. In the
  // second, 1.5 x 2 = 3 gives 2400 / 3 = 800 by 1600 / 3 = 533.333.
  const Case cases[] = {
      {1200, 800, 2400, 1600, 1.0f, 2.0f, 2.0f, 1200, 800},
      {1200, 800, 2400, 1600, 1.5f, 2.0f, 3.0f, 800, 533.333f},
      {1000, 800, 1500, 1300, 1.0f, 1.625f, 1.625f, 923.077f, 800},  // the larger ratio wins
      {1200, 800, 1200, 800, 2.0f, 1.0f, 2.0f, 600, 400},
  };
  for (const Case &c : cases) {
    WindowFixture f(c.w, c.h, c.pw, c.ph);
    f.window->set_ui_scale(c.ui_scale);
    EXPECT_FLOAT_EQ(f.window->display_scale(), c.display);
    EXPECT_FLOAT_EQ(f.window->get_ui_scale(), c.total);
    EXPECT_FLOAT_EQ(f.window->draw_context()->scale, c.total);
    EXPECT_NEAR(f.gui().root->size.x, c.root_w, 0.01);
    EXPECT_NEAR(f.gui().root->size.y, c.root_h, 0.01);
  }
}

TEST(MainWindow, OnePluginPopupAtATime) {
  WindowFixture f;
  pelmora::ui::MainWindow &w = *f.window;
  std::vector<std::string> closed;
  // Only the addresses are used, as three distinct owner marks; the values mean nothing.
  int owner_a = 0, owner_b = 0, owner_c = 0;

  // Registers the popup with the window before the Gui takes ownership of it. Moving the
  // unique_ptr does not move the popup, so raw still points to it afterwards.
  auto open = [&](const char *tag, void *owner) {
    auto p = std::make_unique<vunt::Popup>();
    vunt::Popup *raw = p.get();
    raw->on_close = [&closed, tag] { closed.push_back(tag); };
    w.set_popup(raw, owner);
    f.gui().add_popup(std::move(p));
    return raw;
  };
  vunt::Popup *a = open("a", &owner_a);
  EXPECT_EQ(w.popup(), a);
  EXPECT_EQ(w.popup_owner(), &owner_a);
  vunt::Popup *b = open("b", &owner_b);  // closes a, whose own callback still runs
  EXPECT_EQ(closed, std::vector<std::string>{"a"});
  EXPECT_EQ(w.popup(), b);
  EXPECT_EQ(w.popup_owner(), &owner_b);
  ASSERT_EQ(f.gui().popups.size(), 1u);

  // Escape travels the normal event path, so this closes b without a call to set_popup. Its
  // callback must run once, and the window must forget both popup and owner, or it would keep a
  // pointer to a popup that is gone.
  SDL_Event esc{};
  esc.type = SDL_EVENT_KEY_DOWN;
  esc.key.key = SDLK_ESCAPE;
  esc.key.scancode = SDL_SCANCODE_ESCAPE;
  esc.key.down = true;
  f.window->handle_event(esc);
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(w.popup(), nullptr);
  EXPECT_EQ(w.popup_owner(), nullptr);
  EXPECT_TRUE(f.gui().popups.empty());

  // With the record cleared, opening c must not close b a second time, so the list of closed
  // popups stays as it was.
  open("c", &owner_c);  // nothing recorded: nothing else closes
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.gui().popups.size(), 1u);
}

}  // namespace
