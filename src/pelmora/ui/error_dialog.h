// The error-report dialog: the toolkit dialog that pelmora::report_error shows once there is a UI.
#pragma once

#include "pelmora/error_report.h"
#include "vunt/Dialog.h"

namespace vunt {
class Gui;
}

namespace pelmora::ui {

// Opens the dialog on top of the Gui's popups: the title, the text and its buttons; "Abort"
// ends the process at once, "Ok" closes this dialog (and any opened above it).
vunt::DialogParts show_error_dialog(vunt::Gui &gui, ErrorDialog &&dialog);

}  // namespace pelmora::ui
