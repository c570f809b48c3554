// vunt::create_dialog: a dialog in a dimming popup: a title, a message, an optional text
// field and up to four buttons, which do nothing until the caller gives them actions. It
// closes on an outside press or Escape; it returns at once.
#pragma once

#include <memory>
#include <string>

namespace vunt {

class Button;
class Gui;
class Label;
class Popup;
class TextField;

struct DialogSpec {
  enum Kind : int { PLAIN = 0, WITH_FIELD = 1 };
  struct ButtonSpec {
    std::string icon;
    std::string label;
  };
  int kind = PLAIN;
  std::string title;  // a heading when not empty; a single glyph is drawn large
  std::string message;
  std::string field_text;
  bool submit_on_enter = false;  // Return in the field presses the last button
  int button_count = 0;          // 0 to 4
  ButtonSpec buttons[4];
};

struct DialogParts {
  Popup *popup = nullptr;
  Label *message = nullptr;
  Label *title = nullptr;
  TextField *field = nullptr;  // null unless the kind asks for one
  Button *buttons[4] = {nullptr, nullptr, nullptr, nullptr};
  int button_count = 0;
};

struct BuiltDialog {
  std::unique_ptr<Popup> popup;
  DialogParts parts;  // parts.popup points into `popup`
};

// The dialog, not yet shown (a caller may record the popup before adding it).
BuiltDialog build_dialog(DialogSpec &&spec);
// Builds it, adds it to the Gui and focuses its field (caret at the end).
DialogParts create_dialog(Gui *gui, DialogSpec &&spec);

}  // namespace vunt
