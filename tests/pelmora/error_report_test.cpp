/*
 * Checks how an error turns into text, a dialog and a log line. The composed text is compared as a
 * whole string wherever its content is fixed, so a changed line break or label fails the test. The
 * dialog is checked by its title and buttons, and report_error by what it writes to the captured
 * log and what it passes to the show callback.
 */
#include "pelmora/error_report.h"

#include <source_location>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "test_application.h"

namespace {

using pelmora::ErrorDialog;

TEST(ErrorReport, TextHoldsOnlyWhatIsPresent) {
  corvane::Error only_message;
  only_message.message = "Cannot open file";
  EXPECT_EQ(pelmora::compose_error_text(only_message, false), "An error occured!\n\nMessage: Cannot open file");

  corvane::Error full("io", "Cannot save sidecar", 7, "disk full");
  full.system_error = std::make_error_code(std::errc::no_space_on_device);
  EXPECT_EQ(pelmora::compose_error_text(full, false),
            "An error occured!\n\nContext: io\nMessage: Cannot save sidecar\nBecause: disk full\nCode: 7"
            "\nSystem error " + std::to_string(int(std::errc::no_space_on_device)) + ": " +
                full.system_error.message());

  corvane::Error nowhere;
  nowhere.location = std::source_location();
  EXPECT_EQ(pelmora::compose_error_text(nowhere, true), "An error occured!\n\n\nSource code:\n:0");

  const corvane::Error here("x", "y");
  const std::string text = pelmora::compose_error_text(here, true);
  EXPECT_NE(text.find(std::string("\n\nSource code:\n") + here.location.file_name() + ":" +
                      std::to_string(here.location.line())),
            std::string::npos);
}

TEST(ErrorReport, DialogButtonsAndTitle) {
  const corvane::Error e("export", "failed");
  const ErrorDialog plain = pelmora::make_error_dialog(e, {});
  EXPECT_EQ(plain.title, "\U000F0026");
  ASSERT_EQ(plain.buttons.size(), 1u);
  EXPECT_EQ(plain.buttons[0].label, "Ok");
  EXPECT_EQ(plain.buttons[0].icon, "\U000F0056");
  EXPECT_EQ(plain.buttons[0].action, ErrorDialog::Action::CLOSE);

  // With these settings a second button joins Ok and takes index 0, so the order of the buttons is
  // checked too.
  const ErrorDialog abort = pelmora::make_error_dialog(e, {"\U000F0770", false, true});
  EXPECT_EQ(abort.title, "\U000F0770");
  ASSERT_EQ(abort.buttons.size(), 2u);
  EXPECT_EQ(abort.buttons[0].label, "Abort");
  EXPECT_EQ(abort.buttons[0].action, ErrorDialog::Action::ABORT_PROCESS);
  EXPECT_TRUE(abort.buttons[0].custom_color);
  EXPECT_EQ(abort.buttons[0].color, 0xFF0000FFu);
  EXPECT_EQ(abort.buttons[1].label, "Ok");
}

TEST(ErrorReport, LogsAlwaysAndShowsWhenThereIsAUi) {
  pm_test::LogCapture log;
  const corvane::Error e("presets", "Cannot rename preset");
  // A null callback stands for a run without a UI: the error is still logged, once.
  pelmora::report_error(e, {}, nullptr);
  EXPECT_EQ(log.count("error Error{presets, Cannot rename preset}"), 1u);

  std::vector<ErrorDialog> shown;
  const pelmora::ShowErrorDialog show = [&](ErrorDialog &&d) { shown.push_back(std::move(d)); };
  pelmora::report_error(e, {}, show);
  pelmora::report_error(e, {"t", false, false}, show);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].title, "t");
  EXPECT_EQ(shown[0].text, "An error occured!\n\nContext: presets\nMessage: Cannot rename preset");
  // One line from the call without a callback and two from the calls with one: showing a dialog
  // does not replace logging.
  EXPECT_EQ(log.count("Cannot rename preset"), 3u);
}

}  // namespace
