/*
 * Pushes program state into the toolbar's widgets as events arrive: workspace events select a tab,
 * a filter change rewrites the rating and the two flag toggles, and job events and the status
 * listener both end in update_export_status. That method remembers the last count and the time of
 * the last message it wrote, so it rewrites a caption and asks for an update only when something
 * differs. The toolbar pointer is taken once in the constructor and may be null, so the event
 * handlers test it first.
 */
#include "pelmora/plugins/ui/Toolbar.h"

#include <fmt/format.h>

#include "pelmora/Exporter.h"
#include "pelmora/application_services.h"
#include "pelmora/logging.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/CaptionText.h"
#include "pelmora/ui/components/Toolbar.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Label.h"
#include "vunt/Rating.h"

namespace pelmora::plugins::ui {

namespace {
using pelmora::ui::components::set_caption;
constexpr const char *k_admitted = "\U000F0208";
constexpr const char *k_not_admitted = "\U000F1CA3";
}  // namespace

Toolbar::Toolbar(Application *app) : Plugin(app, "ToolbarUI") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_JOBS | EVENT_GROUP_WORKSPACE | EVENT_GROUP_EDIT;
  pelmora::ui::MainWindow *window = main_window(app);
  m_toolbar = window ? window->toolbar : nullptr;
  status_listener(app) = [this] { update_export_status(); };
}

// The listener captures this, so it is cleared here; a status change after destruction would
// otherwise call into a dead object.
Toolbar::~Toolbar() { status_listener(app) = nullptr; }

void Toolbar::e_workspace_entered_grid() {
  if (m_toolbar) m_toolbar->tabs->select(m_toolbar->grid_tab);
}
void Toolbar::e_workspace_entered_develop() {
  if (m_toolbar) m_toolbar->tabs->select(m_toolbar->develop_tab);
}
void Toolbar::e_workspace_entered_configuration() {
  if (m_toolbar) m_toolbar->tabs->select(m_toolbar->configuration_tab);
}

void Toolbar::e_app_sequence_filter_changed() {
  photo::EditSequence *seq = current_sequence(app);
  if (!m_toolbar || !seq) return;
  // The lowest set bit among bits 0 to 5 wins: a mask of 0b111000 gives 3. With none of them set
  // the rating stays 10, which the loop itself cannot yield.
  int lowest = 10;
  for (int r = 0; r <= 5; ++r)
    if (seq->filter_rating_mask & (1u << r)) {
      lowest = r;
      break;
    }
  m_toolbar->rating_filter->rating = lowest;
  auto mirror = [](vunt::Button *toggle, bool admitted, const char *second) {
    toggle->selected = admitted;
    set_caption(*toggle, std::string(admitted ? k_admitted : k_not_admitted) + " " + second);
  };
  mirror(m_toolbar->rejected_toggle, seq->filter_flags & pelmora::ui::components::k_filter_rejected, "\U000F0A79");
  mirror(m_toolbar->not_rejected_toggle, seq->filter_flags & pelmora::ui::components::k_filter_not_rejected,
         "\U000F05E0");
  m_toolbar->request_update(true, false);
}

void Toolbar::e_app_setting_changed(const Setting *) {
  if (m_toolbar) m_toolbar->show_rerender_indicator(application_settings(app).debug_rerender_indicator.get());
}

// Needs a non-null m_toolbar, which update_export_status checks first. Counts of 3, 3, 2, 0, 0
// return true, false, true, true, false: a repeated count is skipped, and a second zero finds the
// label already empty.
bool Toolbar::show_export_count(int count) {
  if (count != 0 && count != m_export_count) {
    set_caption(*m_toolbar->status_label, fmt::format("\U000F051F \U000F0207 Exporting... ({} left)", count));
    // For scripts that follow the exports: the tree print gives no label's text.
    log::pm().debug("Toolbar shows Exporting... ({} left)", count);
    m_export_count = count;
    return true;
  }
  if (count == 0 && !m_toolbar->status_label->text().empty()) {
    set_caption(*m_toolbar->status_label, "");
    m_export_count = 0;
    return true;
  }
  return false;
}

void Toolbar::update_export_status() {
  if (!m_toolbar) return;
  bool changed = false;
  if (Exporter *ex = exporter(app)) {
    int count = ex->pending_count();
    if (count != 0) {
      ex->collect_finished();
      // Read again after collecting, so the label counts what is still pending.
      count = ex->pending_count();
    }
    changed = show_export_count(count);
  }
  const uint64_t now = m_toolbar->get_gui() ? m_toolbar->get_gui()->now_ms() : 0;
  const uint64_t posted = status_time(app);
  // A message posted at 10000 is kept while now is below 13000; the first call from then on clears
  // it. Expiry is noticed only when this method runs.
  if (now < posted + k_status_message_ms) {
    if (m_message_time != posted) {
      set_caption(*m_toolbar->message_label, status_text(app));
      m_message_time = posted;
      changed = true;
    }
  } else if (!m_toolbar->message_label->text().empty()) {
    set_caption(*m_toolbar->message_label, "");
    changed = true;
  }
  if (changed) m_toolbar->request_update(true, true);
}

}  // namespace pelmora::plugins::ui
