// The develop view's usage hints on a real Application: the UsageHints plugin that owns them
// and the develop workspace whose panel they watch.
#pragma once

#include <gtest/gtest.h>

#include "app_test.h"
#include "pelmora/plugins/develop/UH_ResetSlider.h"
#include "pelmora/plugins/develop/UH_TabToSwitch.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"

namespace pelmora::plugins::ui {

// Starts the Application and finds, among the hints its plugin owns, the two that the tests drive.
// The pointers are borrowed from the Application and hold only between SetUp and TearDown.
class DevelopHints : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    window = app->main_window.get();
    ws = dynamic_cast<pelmora::ui::workspaces::DevelopWorkspace *>(window->develop_workspace.get());
    hints = UsageHints::of(app.get());
    ASSERT_NE(ws, nullptr);
    ASSERT_NE(hints, nullptr);
    for (size_t i = 0; i < hints->m_hints.size(); ++i) {
      // The comma keeps both assignments under the one condition, so pointer and index describe
      // the same hint.
      if (auto *r = dynamic_cast<UH_ResetSlider *>(hints->m_hints[i].get())) reset = r, reset_index = i;
      if (auto *t = dynamic_cast<UH_TabToSwitch *>(hints->m_hints[i].get())) tab = t, tab_index = i;
    }
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(tab, nullptr);
  }
  void TearDown() override {
    // TearDown runs even after a failed SetUp, when window may still be null. The hovered pointer
    // is cleared while the window still exists.
    if (window) window->gui()->hovered = nullptr;
    AppTest::TearDown();
  }

  pelmora::ui::MainWindow *window = nullptr;
  pelmora::ui::workspaces::DevelopWorkspace *ws = nullptr;
  UsageHints *hints = nullptr;
  UH_ResetSlider *reset = nullptr;
  UH_TabToSwitch *tab = nullptr;
  size_t reset_index = 0, tab_index = 0;
};

}  // namespace pelmora::plugins::ui
