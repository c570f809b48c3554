// Telling the user about a failed operation: the log line and the dialog that shows the error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelmora {

// Options of one report.
struct ReportError {
  std::string title;         // empty: the alert icon
  bool show_source = false;  // append the error's source file and line
  bool offer_abort = false;  // offer "Abort" besides "Ok"
};

// What the UI toolkit's dialog shows; the toolkit turns it into its own dialog.
struct ErrorDialog {
  enum class Action { ABORT_PROCESS, CLOSE };
  struct Button {
    std::string icon;
    std::string label;
    Action action;
    bool custom_color = false;
    uint32_t color = 0;
  };
  std::string title;
  std::string text;
  std::vector<Button> buttons;
};

// The dialog's text: "An error occured!\n", then context, message, reason, code, system
// error and, on request, the source location, each only when present.
std::string compose_error_text(const corvane::Error &error, bool show_source);
ErrorDialog make_error_dialog(const corvane::Error &error, ReportError options);

// Shows a dialog; null until the UI toolkit exists.
using ShowErrorDialog = std::function<void(ErrorDialog &&)>;

// Logs the error at error level; then, when there is a UI, shows it in a dialog.
void report_error(const corvane::Error &error, ReportError options, const ShowErrorDialog &show);

}  // namespace pelmora
