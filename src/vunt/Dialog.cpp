/*
 * Builds a popup whose grid has one column, then hands it to the Gui. Children fill the grid in
 * the order they are added, so title, message, field and button row must follow one another to
 * match the row count. The parts are plain pointers to components the popup owns and hold only as
 * long as those exist.
 */
#include "vunt/Dialog.h"

#include <algorithm>

#include "vunt/Button.h"
#include "vunt/GridLayout.h"
#include "vunt/Gui.h"
#include "vunt/Label.h"
#include "vunt/Popup.h"
#include "vunt/TextField.h"

namespace vunt {

BuiltDialog build_dialog(DialogSpec &&spec) {
  BuiltDialog out;
  out.popup = std::make_unique<Popup>();
  Popup &p = *out.popup;
  p.name = "Dialog";
  p.placement = {50, 50, 50, 50, false};
  p.min_size_request = {320, 0};
  p.max_size_request.x = 560;
  // Keeps the count within the four-element button arrays: 6 becomes 4 and -1 becomes 0.
  const int count = std::clamp(spec.button_count, 0, 4);
  const bool field = spec.kind == DialogSpec::WITH_FIELD;
  const bool has_title = !spec.title.empty();
  // Message and button row take two rows; a title and a field add one each, for at most four.
  auto grid = std::make_unique<GridLayout>(1, (has_title ? 1 : 0) + (field ? 3 : 2));
  grid->padding_top = grid->padding_right = grid->padding_bottom = grid->padding_left = 15;
  grid->row_gap = 12;
  grid->can_grow[0] = grid->can_shrink[0] = true;
  if (has_title) grid->set_row_weight(0, 0);
  p.layout_object = std::move(grid);

  // Counted before the title string is moved into its label; has_title is taken early for the same
  // reason.
  const bool icon_title = count_code_points(spec.title) == 1;
  auto title_label = std::make_unique<Label>(std::move(spec.title));
  Label *title = title_label.get();
  title->wrap = true;
  if (icon_title) {
    title->set_text_size_index(4);
    title->align = 5;  // centred
  } else {
    title->set_text_size_index(3);
  }
  if (has_title) {
    p.add(std::move(title_label));
  } else {
    // Hidden, and kept out of the grid: an empty line of text would still ask for its height.
    title->max_size_request.y = 0;
    title->flags &= uint8_t(~Component::VISIBLE);
  }
  Label *message = p.emplace<Label>(std::move(spec.message));
  message->wrap = true;
  message->set_text_size_index(2);
  TextField *text_field = nullptr;
  if (field) text_field = p.emplace<TextField>(std::move(spec.field_text));

  auto *row = p.emplace<Container>();
  row->name = "DialogButtons";
  auto row_grid = std::make_unique<GridLayout>(1 + count, 1);
  // The first column is the spacer: two buttons make three columns, and the zero weights leave the
  // spare width to column 0.
  row_grid->col_gap = 6;
  row_grid->can_grow[0] = row_grid->can_shrink[0] = true;
  for (int i = 1; i <= count; ++i) row_grid->set_col_weight(i, 0);
  row->layout_object = std::move(row_grid);
  // The spacer that pushes the buttons right: a track grows in proportion to its size, so it
  // needs one to start from.
  row->emplace<Fill>()->size_request.x = 1;
  out.parts.button_count = count;
  for (int i = 0; i < count; ++i) {
    Button *b = row->emplace<Button>(std::move(spec.buttons[i].icon), std::move(spec.buttons[i].label));
    b->min_size_request.x = 90;
    out.parts.buttons[i] = b;
  }
  // Still held only when there was no title. It is added all the same, so that parts.title points
  // to a label the popup owns.
  if (title_label) p.add(std::move(title_label));  // after the grid's cells
  out.parts.popup = &p;
  out.parts.title = title;
  out.parts.message = message;
  out.parts.field = text_field;
  // The count check keeps the index of the last button from becoming -1.
  if (text_field && spec.submit_on_enter && count > 0) {
    Button *last = out.parts.buttons[count - 1];
    text_field->on_submit = [last] { last->click(); };
  }
  return out;
}

DialogParts create_dialog(Gui *gui, DialogSpec &&spec) {
  BuiltDialog built = build_dialog(std::move(spec));
  // Copied before the popup is moved out of `built`; the move passes on ownership, while the
  // components keep their addresses.
  DialogParts parts = built.parts;
  if (!gui) return {};  // nothing shows it: the popup goes with `built`
  gui->add_popup(std::move(built.popup));
  if (parts.field) {
    parts.field->focus();
    parts.field->cursor = int32_t(parts.field->text.size());
  }
  return parts;
}

}  // namespace vunt
