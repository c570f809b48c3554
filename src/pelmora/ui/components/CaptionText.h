// pelmora::ui::components::set_caption: replaces the text of a label or button from code that
// has no draw context; the next layout measures it again.
#pragma once

#include <string>
#include <utility>

namespace pelmora::ui::components {

template <typename T>
void set_caption(T &component, std::string text) {
  if (component.text_layout.text == text) return;
  component.text_layout.text = std::move(text);
  component.text_layout.runs.clear();
  component.text_layout.natural_width = component.text_layout.natural_height = 0;
  component.request_update(true, true);
}

}  // namespace pelmora::ui::components
