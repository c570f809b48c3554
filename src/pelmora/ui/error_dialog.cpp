/*
 * Copies an error report into the toolkit's dialog form, opens the dialog, then gives its buttons
 * their colours and actions. At most four buttons are taken over.
 */
#include "pelmora/ui/error_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "vunt/Button.h"
#include "vunt/Gui.h"
#include "vunt/Popup.h"

namespace pelmora::ui {

vunt::DialogParts show_error_dialog(vunt::Gui &gui, ErrorDialog &&dialog) {
  vunt::DialogSpec form;
  form.title = std::move(dialog.title);
  form.message = std::move(dialog.text);
  form.button_count = int(std::min<size_t>(dialog.buttons.size(), 4));
  for (int i = 0; i < form.button_count; ++i) {
    form.buttons[i].icon = dialog.buttons[size_t(i)].icon;
    form.buttons[i].label = dialog.buttons[size_t(i)].label;
  }
  vunt::DialogParts parts = vunt::create_dialog(&gui, std::move(form));
  // Only the title and text were moved out of the report, so its buttons can still be read; index
  // i means the same button in report, form and dialog.
  for (int i = 0; i < parts.button_count; ++i) {
    const ErrorDialog::Button &b = dialog.buttons[size_t(i)];
    vunt::Button *button = parts.buttons[i];
    button->has_color = b.custom_color;
    button->color = b.color;
    if (b.action == ErrorDialog::Action::ABORT_PROCESS) {
      button->on_click = [] { std::abort(); };
    } else {
      vunt::Popup *popup = parts.popup;
      button->on_click = [popup] { popup->close(); };
    }
  }
  return parts;
}

}  // namespace pelmora::ui
