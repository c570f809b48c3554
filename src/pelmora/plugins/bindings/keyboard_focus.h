// Whether the keyboard belongs to a text field now, so that key bindings leave typed keys alone.
#pragma once

namespace pelmora {
class Application;
}

namespace pelmora::plugins::bindings {

// True while the focused component takes the keyboard first (a text field being typed into).
// The field passes some keys on (Escape, Ctrl and Alt combinations); bindings that act on
// keys must still ignore them.
bool text_field_has_keyboard(Application *app);

}  // namespace pelmora::plugins::bindings
