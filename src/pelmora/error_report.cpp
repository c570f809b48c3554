/*
 * Turns one error into a log line and, when a dialog callback is given, into a dialog whose text
 * and buttons are built here. report_error logs first and then hands the finished dialog to the
 * callback, so the log line exists even without a UI.
 */
#include "pelmora/error_report.h"

#include <spdlog/spdlog.h>

#include "base/outside_text.h"

namespace pelmora {

std::string compose_error_text(const corvane::Error &e, bool show_source) {
  std::string text = "An error occured!\n";
  if (e.category) text += fmt::format("\nContext: {}", e.category);
  if (!e.message.empty()) text += "\nMessage: " + e.message;
  if (!e.reason.empty()) text += "\nBecause: " + e.reason;
  if (e.code != 0) text += fmt::format("\nCode: {}", e.code);
  if (e.system_error.value() != 0)
    text += fmt::format("\nSystem error {}: {}", e.system_error.value(), e.system_error.message());
  if (show_source) text += fmt::format("\n\nSource code:\n{}:{}", e.location.file_name(), e.location.line());
  return text;
}

ErrorDialog make_error_dialog(const corvane::Error &e, ReportError options) {
  ErrorDialog dialog;
  dialog.title = options.title.empty() ? "\U000F0026" : std::move(options.title);
  dialog.text = compose_error_text(e, options.show_source);
  // Abort goes in before Ok, so it is the first button when offered. Ok is added in either case,
  // so the dialog can be closed without aborting.
  if (options.offer_abort)
    dialog.buttons.push_back({"\U000F05AD", "Abort", ErrorDialog::Action::ABORT_PROCESS, true, 0xFF0000FFu});
  dialog.buttons.push_back({"\U000F0056", "Ok", ErrorDialog::Action::CLOSE});
  return dialog;
}

void report_error(const corvane::Error &e, ReportError options, const ShowErrorDialog &show) {
  spdlog::default_logger_raw()->error("{}", corvane::outside(e.to_string()));
  if (!show) return;
  show(make_error_dialog(e, std::move(options)));
}

}  // namespace pelmora
