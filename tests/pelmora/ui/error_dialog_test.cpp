// The error-report dialog on a Gui: its title, text and buttons, the red "Abort", "Ok" closing
// only its own dialog, and the slider decoration of the JPEG quality setting.
#include "pelmora/ui/error_dialog.h"

#include <gtest/gtest.h>

#include "support/fake_window_system.h"
#include "test_application.h"
#include "vunt/Button.h"
#include "vunt/Container.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/ModernTheme.h"
#include "vunt/Popup.h"
#include "vunt/Slider.h"

namespace {

struct DialogGui {
  test_support::FakeWindowSystem system;
  vunt::Gui gui{nullptr, system};
  DialogGui() {
    gui.root = std::make_unique<vunt::Container>();
    gui.root->gui = &gui;
    gui.set_root_size({800, 600});
    gui.theme = std::make_unique<vunt::ModernTheme>();
  }
};

TEST(ErrorDialog, ShowsTheReportWithItsButtons) {
  DialogGui g;
  const corvane::Error e("export", "Cannot write file", 0, "disk full");
  pelmora::report_error(e, {"", false, true}, [&](pelmora::ErrorDialog &&d) {
    pelmora::ui::show_error_dialog(g.gui, std::move(d));
  });
  ASSERT_EQ(g.gui.popups.size(), 1u);
  auto *popup = g.gui.popups[0].get();
  auto *title = static_cast<vunt::Label *>(popup->children[0].get());
  auto *message = static_cast<vunt::Label *>(popup->children[1].get());
  EXPECT_EQ(title->text(), "\U000F0026");
  EXPECT_EQ(message->text(), pelmora::compose_error_text(e, false));
  auto *row = static_cast<vunt::Container *>(popup->children.back().get());
  ASSERT_EQ(row->children.size(), 3u);  // the leading fill, then the buttons
  auto *abort = static_cast<vunt::Button *>(row->children[1].get());
  auto *ok = static_cast<vunt::Button *>(row->children[2].get());
  EXPECT_EQ(abort->text_layout.text, "Abort");
  EXPECT_TRUE(abort->has_color);
  EXPECT_EQ(abort->color, 0xFF0000FFu);
  EXPECT_EQ(ok->text_layout.text, "Ok");
  EXPECT_FALSE(ok->has_color);
}

TEST(ErrorDialog, OkClosesOnlyItsOwnDialog) {
  DialogGui g;
  auto below = std::make_unique<vunt::Popup>();
  g.gui.add_popup(std::move(below));
  vunt::DialogParts first = pelmora::ui::show_error_dialog(g.gui, pelmora::make_error_dialog(corvane::Error("a", "1"), {}));
  pelmora::ui::show_error_dialog(g.gui, pelmora::make_error_dialog(corvane::Error("b", "2"), {}));
  ASSERT_EQ(g.gui.popups.size(), 3u);  // every report opens a new dialog on top
  first.buttons[0]->click();
  EXPECT_EQ(g.gui.popups.size(), 1u);  // it and the one above it; the popup below stays
}

TEST(ErrorDialog, JpegQualitySliderShowsItsEndGlyphs) {
  pelmora_test::TestApplication app;
  vunt::Slider slider;
  ASSERT_TRUE(app.settings.export_jpeg_quality.m_slider_setup);
  app.settings.export_jpeg_quality.m_slider_setup(&slider);
  EXPECT_EQ(slider.left_text, "\U000F0A0C");
  EXPECT_EQ(slider.right_text, "\U000F0435");
}

}  // namespace
