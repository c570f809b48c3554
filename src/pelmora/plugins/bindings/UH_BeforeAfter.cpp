/*
 * Supplies the text, animation and relevance score of the hint for the before view, reading the
 * toggler's state on each update to learn whether the user already knows the key.
 */
#include "pelmora/plugins/bindings/UH_BeforeAfter.h"

#include "pelmora/application.h"
#include "pelmora/plugins/bindings/BeforeAfterToggler.h"
#include "pelmora/plugins/bindings/hint_content.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "vunt/Container.h"

namespace pelmora::plugins::bindings {

// The toggler is held by plain pointer and must outlive the hint.
UH_BeforeAfter::UH_BeforeAfter(BeforeAfterToggler *toggler) : m_toggler(toggler) {
  name = "Escape to see before";
  icon = "\U000F12B7";
}

std::unique_ptr<vunt::Container> UH_BeforeAfter::build_content(Application *) {
  return key_hint_content(
      "Hold down the \x03key-up(\U000F12B7)\x02 key to see the original picture. Additionally, you can hover a group "
      "of effect controls in the \U000F062E\u00A0Adjustments Panel while holding \x03key-up(\U000F12B7)\x02 key to "
      "see the picture with those effects disabled.",
      m_key, "\U000F12B7", 20);
}

void UH_BeforeAfter::update_relevance(Application *app, float dt) {
  // The hints plugin may be absent; an open hint popup halts the growth.
  const ui::UsageHints *hints = ui::UsageHints::of(app);
  if (app->in_develop_workspace() && !(hints && hints->m_popup)) relevance += 0.001f * dt;
  if (m_toggler->m_showing_before) m_used_time += dt;
  // The total does not shrink, so this division repeats on each later update: at 2 seconds of use
  // the relevance is halved every time.
  if (m_used_time > 1) relevance /= m_used_time;
}

void UH_BeforeAfter::animate(Application *app, vunt::Popup *, float dt) { ui::animate_key(m_key, app, dt); }

}  // namespace pelmora::plugins::bindings
