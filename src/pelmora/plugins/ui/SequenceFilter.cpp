/*
 * Alt with a top-row digit or Backspace changes the sequence's filter fields and sends
 * e_app_sequence_filter_changed, which comes back to this plugin and runs refilter(). That
 * rebuilds the filtered list and, if it differs, announces it and puts the grid's focus back. A
 * rating change that makes an edit fail the filter refilters at once or, depending on the setting,
 * leaves m_refilter_pending for the next workspace switch.
 */
#include "pelmora/plugins/ui/SequenceFilter.h"

#include <vector>

#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/ui/workspaces/GridWorkspace.h"

namespace pelmora::plugins::ui {

namespace {
// A table, because SDL numbers the 0 key after 9. Scancodes name physical keys, so the shortcuts
// hold on layouts where digits need Shift. The index is the lowest rating, 0 to 5.
constexpr int32_t k_top_row_scancodes[6] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2,
                                            SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5};
}

SequenceFilter::SequenceFilter(Application *app) : Plugin(app, "SequenceFilter") {
  event_mask = EVENT_INPUT_KEYBOARD | EVENT_GROUP_EDIT | EVENT_GROUP_WORKSPACE | EVENT_GROUP_APP;
  m_filter_immediately.m_tags = 0x01;
  m_filter_immediately.m_icon = "\xf3\xb0\x88\xb2";  // U+F0232
  m_filter_immediately.m_help =
      "When changing filterable criteria of an Edit (e.g., stars rating or flags) apply the current filter "
      "immediately or not. If not refiltering immediately the filter will be applied when workspaces are switched.";
  app->settings->register_setting(&m_filter_immediately);
  for (int n = 0; n <= 5; ++n) shortcuts.push_back(rating_filter_shortcut(n));
  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      1, "clear filters", std::initializer_list<KeyCombination>{{0xFFFFFFFFu, SDL_KMOD_ALT, KEY_BY_KEYCODE, SDLK_BACKSPACE, {}}},
      [](Application *a) {
        if (a->sequence) {
          a->sequence->filter_flags = 3;
          a->sequence->filter_rating_mask = 0x3f;
        }
        a->event_bus->e_app_sequence_filter_changed();
      }));
}

uint32_t SequenceFilter::rating_mask_from(uint32_t mask, int lowest) {
  // Bit n stands for rating n. For lowest = 3, 0x3f >> 3 is 0x07, and shifting back gives 0x38:
  // ratings 3, 4 and 5.
  const uint32_t bits = (0x3fu >> lowest) << lowest;
  return (mask & ~0x3fu) | bits;
}

std::shared_ptr<KeyboardShortcut> SequenceFilter::rating_filter_shortcut(int lowest) {
  return std::make_shared<KeyboardShortcut>(
      1, "filter only ratings higher than " + std::to_string(lowest),
      std::initializer_list<KeyCombination>{{0xFFFFFFFFu, SDL_KMOD_ALT, k_top_row_scancodes[lowest], 0, {}}},
      [lowest](Application *a) {
        if (!a->sequence) return;
        a->sequence->filter_rating_mask = rating_mask_from(a->sequence->filter_rating_mask, lowest);
        a->event_bus->e_app_sequence_filter_changed();
      });
}

void SequenceFilter::refilter() {
  pelmora::photo::EditSequence *seq = app->sequence.get();
  if (!seq) return;
  pelmora::ui::workspaces::GridWorkspace *ws = app->grid_workspace();
  std::vector<int> tracked;
  const bool had_selection = ws && !ws->get_selection().empty();
  if (had_selection) tracked.push_back(ws->get_selection().front());
  // A copy, since update_filtered() changes seq->filtered in place; the comparison below is by
  // pointer and order.
  const std::vector<std::shared_ptr<pelmora::photo::Edit>> before = seq->filtered;
  seq->update_filtered(tracked);
  // A filter that hides and shows the same edits changes nothing to announce (a new
  // sequence arrives filtered already).
  if (seq->filtered == before) return;
  // Sent before the focus moves, because tracked[0] is now an index into the new list.
  app->event_bus->e_app_sequence_changed();
  // With nothing left to show the grid takes -1 and focuses nothing.
  if (had_selection) ws->focus_tile(tracked[0]);
}

void SequenceFilter::e_edit_rating_changed(EditRef edit) {
  pelmora::photo::EditSequence *seq = app->sequence.get();
  if (!seq || !edit || seq->passes_filter(*edit)) return;
  if (m_filter_immediately.get())
    refilter();
  else
    m_refilter_pending = true;
}

void SequenceFilter::e_workspace_switched(int, int) {
  if (!m_refilter_pending) return;
  // Cleared here only: after a filter change has refiltered, the next switch may run refilter()
  // again, which sends nothing if the list is the same.
  m_refilter_pending = false;
  refilter();
}

void SequenceFilter::e_app_sequence_filter_changed() { refilter(); }

}  // namespace pelmora::plugins::ui
