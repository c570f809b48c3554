/*
 * Lays out a two-row grid in a new container: a wrapped paragraph on top, and below it a second
 * label that is stored in the caller's animation record, whose cycle restarts from zero.
 */
#include "pelmora/plugins/bindings/hint_content.h"

#include <cstring>

#include "vunt/Container.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"

namespace pelmora::plugins::bindings {

std::unique_ptr<vunt::Container> key_hint_content(const std::string &text, ui::KeyAnimation &key, const char *key_text,
                                                  float row_gap) {
  auto content = std::make_unique<vunt::Container>();
  vunt::Label *explanation = content->add_label(text);
  explanation->align = 0;
  // One step up from the index the label came with, so it follows the default size.
  explanation->set_text_size_index(explanation->text_size_index() + 1);
  explanation->wrap = true;
  explanation->justify = true;
  key.label = ui::add_label(*content);
  key.key = key_text;
  // strlen needs a terminated string, so key_text must not be null.
  key.key_length = std::strlen(key_text);
  key.hold = true;
  key.elapsed = 0;
  vunt::GridLayoutSpec grid;
  grid.columns = 1;
  grid.rows = 2;
  grid.gaps[0] = 6;
  grid.gaps[1] = row_gap;
  grid.fill_width = grid.fill_height = true;
  content->layout_object = vunt::make_grid_layout(grid);
  return content;
}

}  // namespace pelmora::plugins::bindings
