// vunt::ButtonGroup: makes toggle buttons mutually exclusive (a radio group). Owned by shared
// pointers: each member holds one, and a member that is destroyed leaves the group.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vunt {

class Button;

class ButtonGroup : public std::enable_shared_from_this<ButtonGroup> {
 public:
  virtual ~ButtonGroup() = default;
  // Makes the button a toggle of this group. A group that no shared pointer owns throws
  // std::bad_weak_ptr before anything changes.
  void add(Button *button);
  // Clears every member, then selects the one given. No callback.
  void select(Button *button);
  // An index outside the list selects nothing.
  void select_index(int32_t index);
  int32_t selected_index() const;
  Button *selected_button() const;
  // Drops a member (its destructor calls this).
  void remove(Button *button);

  std::vector<Button *> buttons;
};

}  // namespace vunt
