// pelmora::plugins::ui::UsageHints ("UsageHints"): collects the usage hints that plugins
// register, offers those that are relevant now on the toolbar's hints button, and lists them
// in a popup with the chosen hint's content beside the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pelmora/plugin.h"
#include "pelmora/plugins/ui/UsageHint.h"
#include "pelmora/setting.h"

namespace vunt {
class Button;
class Container;
class Popup;
}  // namespace vunt

namespace pelmora::plugins::ui {

// Compared in double: four steps of 0.2f add up to the float nearest 0.8, which lies above 0.8.
inline constexpr double k_offer_relevance = 0.8;
inline constexpr double k_withdraw_relevance = 0.5;
inline constexpr int64_t k_offer_again_after_ms = 120000;
inline constexpr uint32_t k_offered_color = 0xff5ab4cd;
// A hint offered within this time is marked new in the list and opens by itself.
inline constexpr int64_t k_new_offer_ms = 4000;

// The hints button's text for that many offers: "Hints", "1 hint", "N hints".
std::string hints_button_text(int offers);

class UsageHints : public Plugin {
 public:
  explicit UsageHints(Application *app);
  ~UsageHints() override;

  // The plugin among the Application's, for the plugins that register hints; null when none.
  static UsageHints *of(Application *app);

  void update(float dt) override;
  void open_hint_list();
  void show_hint(UsageHint *hint);
  void draw_hint_overlays();

  std::vector<std::unique_ptr<UsageHint>> m_hints;  // in registration order
  int m_offer_count = 0;
  UsageHint *m_current = nullptr;
  vunt::Popup *m_popup = nullptr;
  float m_fly_from[2] = {0, 0};
  uint64_t m_fly_start_ms = 0;
  BoolSetting ui_enable_usage_hints;

 private:
  uint64_t now_ms() const;
  // The offer rule for one hint; true when it was offered now.
  bool apply_offer_rule(UsageHint &hint, int64_t now);
  void refresh_button(bool new_offer);

  vunt::Container *m_content = nullptr;  // of the open popup
  std::vector<std::pair<UsageHint *, vunt::Button *>> m_list_buttons;  // of the open list
};

}  // namespace pelmora::plugins::ui
