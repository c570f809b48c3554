// The toolbar's plugin: the tab follows the workspace, the filter controls mirror the
// sequence's filter, the export label counts down, status messages last 3 s, and the
// re-render indicator follows its setting.
#include "pelmora/plugins/ui/Toolbar.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pelmora/application_services.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/ui/components/Toolbar.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Label.h"
#include "vunt/Rating.h"
#include "window_fixture.h"

namespace {

using pelmora_test::WindowFixture;

// Drives the toolbar's plugin through bus hooks and direct calls, then reads the widgets of the
// fixture window's toolbar. Each test builds its own fixture, whose constructor puts the plugin on
// the bus beside the recorder. Where a test writes application state directly, it sends the
// matching hook before it looks at the widgets. Time is the fixture's own clock, moved by hand, so
// the message timeout is tested without waiting.
struct ToolbarFixture : WindowFixture {
  ToolbarFixture() : plugin(app()) { bus.set_plugins({&recorder, &plugin}); }
  pelmora::ui::components::Toolbar &bar() { return *window->toolbar; }
  pelmora::plugins::ui::Toolbar plugin;
};

TEST(ToolbarPlugin, TabFollowsTheWorkspaceWhateverSwitchedIt) {
  ToolbarFixture f;
  f.window->show_develop_workspace();
  EXPECT_EQ(f.bar().tabs->selected_button(), f.bar().develop_tab);
  f.window->show_configuration_workspace();
  EXPECT_EQ(f.bar().tabs->selected_button(), f.bar().configuration_tab);
  // The grid comes last, after two other workspaces, so this check cannot pass merely because the
  // grid tab was selected from the start.
  f.window->show_grid_workspace();
  EXPECT_EQ(f.bar().tabs->selected_button(), f.bar().grid_tab);
}

TEST(ToolbarPlugin, FilterControlsMirrorTheSequence) {
  ToolbarFixture f;
  pelmora::photo::EditSequence seq(std::filesystem::temp_directory_path(), false, false, {});
  f.test_app.sequence = &seq;
  struct Case {
    uint32_t mask;
    uint8_t flags;
    int rating;
    const char *rejected_text, *kept_text;
  };
  // In these rows the rating is the position of the mask's lowest set bit: 0x38 has bits 3, 4 and
  // 5 and gives 3, 0x3F gives 0, and 0x60 gives 5. An empty mask gives 10. Bit 0 of flags selects
  // the rejected toggle and bit 1 the other one, and the first glyph of each text changes with it.
  const Case cases[] = {
      {0x38, 3, 3, "\U000F0208 \U000F0A79", "\U000F0208 \U000F05E0"},
      {0x3F, 2, 0, "\U000F1CA3 \U000F0A79", "\U000F0208 \U000F05E0"},
      {0x00, 1, 10, "\U000F0208 \U000F0A79", "\U000F1CA3 \U000F05E0"},
      {0x40 | 0x20, 0, 5, "\U000F1CA3 \U000F0A79", "\U000F1CA3 \U000F05E0"},
  };
  for (const Case &c : cases) {
    seq.filter_rating_mask = c.mask;
    seq.filter_flags = c.flags;
    f.bus.e_app_sequence_filter_changed();
    EXPECT_EQ(f.bar().rating_filter->rating, c.rating) << std::hex << c.mask;
    EXPECT_EQ(f.bar().rejected_toggle->text_layout.text, c.rejected_text);
    EXPECT_EQ(f.bar().not_rejected_toggle->text_layout.text, c.kept_text);
    EXPECT_EQ(f.bar().rejected_toggle->selected, (c.flags & 1) != 0);
    EXPECT_EQ(f.bar().not_rejected_toggle->selected, (c.flags & 2) != 0);
  }
  // The mask set next would give rating 0, so a rating that stays at 5 from the last row shows
  // that the hook did nothing. Clearing the pointer also matters because seq is destroyed before
  // the fixture.
  f.test_app.sequence = nullptr;
  seq.filter_rating_mask = 0x3F;
  f.bus.e_app_sequence_filter_changed();  // no sequence: nothing changes
  EXPECT_EQ(f.bar().rating_filter->rating, 5);
}

TEST(ToolbarPlugin, ExportLabelCountsDownAndEmpties) {
  ToolbarFixture f;
  const std::string prefix = "\U000F051F \U000F0207 Exporting... (";
  struct Step {
    int pending;
    bool changed;
    std::string text;
  };
  // The return value tells whether the label changed: 3 after 3 and 0 after 0 give false. The last
  // step shows that counting starts again after the label was emptied.
  const Step steps[] = {{3, true, prefix + "3 left)"}, {3, false, prefix + "3 left)"}, {2, true, prefix + "2 left)"},
                        {1, true, prefix + "1 left)"}, {0, true, ""},                  {0, false, ""},
                        {1, true, prefix + "1 left)"}};
  for (const Step &s : steps) {
    EXPECT_EQ(f.plugin.show_export_count(s.pending), s.changed) << s.pending;
    EXPECT_EQ(f.bar().status_label->text(), s.text);
  }
}

TEST(ToolbarPlugin, StatusMessageShownAtOnceForThreeSeconds) {
  ToolbarFixture f;
  auto post = [&](const std::string &text) {
    // The application has its own now_ms, so the fixture's clock is copied into it before each
    // post.
    f.test_app.now_ms = f.system.now_ms;
    pelmora::post_status_message(f.app(), text);
  };
  post("set rating to 3");
  EXPECT_EQ(f.bar().message_label->text(), "set rating to 3");
  f.system.advance_ms(1000);
  post("toggle rejected");  // replaces the first at once
  EXPECT_EQ(f.bar().message_label->text(), "toggle rejected");
  // The second message was posted at 1000 ms, so this is 3999 ms, past the first message's three
  // seconds but 1 ms short of the second's. At 4000 ms, exactly three seconds, the next hook
  // clears it.
  f.system.advance_ms(2999);
  f.bus.e_jobs_gpu_batch_done();
  EXPECT_EQ(f.bar().message_label->text(), "toggle rejected");
  f.system.advance_ms(1);
  EXPECT_EQ(f.bar().message_label->text(), "toggle rejected");  // kept until the next hook
  f.bus.e_jobs_gpu_batch_done();
  EXPECT_EQ(f.bar().message_label->text(), "");
}

TEST(ToolbarPlugin, RerenderIndicatorFollowsItsSettingOnly) {
  ToolbarFixture f;
  f.bus.e_app_setting_changed(&f.test_app.settings.graphics_swapchain_vsync);
  EXPECT_FALSE(f.bar().rerender_indicator_shown());
  // Writing m_value directly avoids the setter, so the hook sent on the next line is what the
  // plugin reacts to.
  f.test_app.settings.debug_rerender_indicator.m_value = true;
  f.bus.e_app_setting_changed(&f.test_app.settings.graphics_swapchain_vsync);  // any setting
  EXPECT_TRUE(f.bar().rerender_indicator_shown());
  // The indicator is added to the toolbar's children and taken out again, not just hidden, so the
  // count goes from 8 back to 7.
  EXPECT_EQ(f.bar().children.size(), 8u);
  f.test_app.settings.debug_rerender_indicator.m_value = false;
  f.bus.e_app_setting_changed(&f.test_app.settings.debug_rerender_indicator);
  EXPECT_FALSE(f.bar().rerender_indicator_shown());
  EXPECT_EQ(f.bar().children.size(), 7u);
}

}  // namespace
