/*
 * Supplies the text, animation and relevance score of the loupe hint, reading the zoom state from
 * the plugin that owns the loupe.
 */
#include "pelmora/plugins/bindings/UH_ZoomBindings.h"

#include "pelmora/application.h"
#include "pelmora/plugins/bindings/ZoomBindings.h"
#include "pelmora/plugins/bindings/hint_content.h"
#include "pelmora/ui/main_window.h"
#include "vunt/Container.h"

namespace pelmora::plugins::bindings {

UH_ZoomBindings::UH_ZoomBindings(ZoomBindings *owner) : m_zoom_bindings(owner) {
  name = "Zoom in";
  icon = "\U000F0349";
}

std::unique_ptr<vunt::Container> UH_ZoomBindings::build_content(Application *app) {
  // Switches workspace before the text is built, so the user can try the key at once; skipped
  // without a main window.
  if (app->main_window) app->main_window->show_develop_workspace();
  return key_hint_content(
      "You can zoom in in the \U000F1B20\u00A0Develop Workspace by holding down the \x03key-up(Z)\x02 key.\n"
      "The zoomed region follows your \U000F037D\u00A0mouse.\n"
      "You can also \U000F033E lock the zoom by using \x03key-up(\U000F0636 Shift)\x02\U000F0415\x03key-up(Z)\x02.",
      m_key, "Z", 40);
}

void UH_ZoomBindings::update_relevance(Application *app, float dt) {
  if (app->in_develop_workspace()) {
    if (m_zoom_bindings->m_zoomed) {
      // The fade is per update, not per second: ten updates leave about 35 %. Growth and zoomed
      // time do scale with dt.
      relevance *= 0.9f;
      m_zoomed_time += dt;
    } else {
      relevance += 0.5f * dt;
    }
  }
  // Runs after the growth above and in every workspace, so whatever was just added is wiped out
  // again.
  if (m_zoomed_time >= 10) relevance = 0;
}

void UH_ZoomBindings::animate(Application *app, vunt::Popup *, float dt) { ui::animate_key(m_key, app, dt); }

}  // namespace pelmora::plugins::bindings
