/*
 * Keeps toggle buttons exclusive by clearing the selected flag on the listed buttons before
 * setting one. The list holds raw pointers while each button holds a shared pointer to the group,
 * so a button must leave the list before it is destroyed.
 */
#include "vunt/ButtonGroup.h"

#include <algorithm>

#include "vunt/Button.h"

namespace vunt {

void ButtonGroup::add(Button *button) {
  if (!button) return;
  std::shared_ptr<ButtonGroup> self = shared_from_this();  // throws before the group changes
  // Leaving the old group first keeps a button in one list at a time; adding it again to this
  // group keeps its place.
  if (button->group && button->group.get() != this) button->group->remove(button);
  if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) buttons.push_back(button);
  button->group = std::move(self);
  button->kind = 2;
}

void ButtonGroup::select(Button *button) {
  for (Button *b : buttons) b->selected = false;
  if (button) button->selected = true;
}

void ButtonGroup::select_index(int32_t index) {
  for (Button *b : buttons) b->selected = false;
  if (index >= 0 && size_t(index) < buttons.size()) buttons[size_t(index)]->selected = true;
}

int32_t ButtonGroup::selected_index() const {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->selected) return int32_t(i);
  return -1;
}

Button *ButtonGroup::selected_button() const {
  for (Button *b : buttons)
    if (b->selected) return b;
  return nullptr;
}

void ButtonGroup::remove(Button *button) { std::erase(buttons, button); }

}  // namespace vunt
