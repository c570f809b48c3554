// pelmora::ui::components::Toolbar: the bar across the top of the main window: icon, product
// name, workspace tabs, the grid's filter, the status and message labels, the "Tips" button
// and, for debugging, the re-render indicator.
#pragma once

#include <cstdint>
#include <memory>

#include "vunt/Container.h"

namespace corvane::jrs {
class Job;
}
namespace vunt {
class Button;
class ButtonGroup;
class GridLayout;
class Image;
class Label;
class Rating;
class RerenderIndicator;
}  // namespace vunt

namespace pelmora {
class Application;
}

namespace pelmora::ui {
class MainWindow;
}

namespace pelmora::ui::components {

// Bits of the sequence filter's flags byte.
inline constexpr uint8_t k_filter_rejected = 0x1;
inline constexpr uint8_t k_filter_not_rejected = 0x2;
inline constexpr uint32_t k_all_ratings = 0x3F;

// The rating mask after a click on star `stars` (1..5): ratings stars..5, or all of them when
// that is the mask already; bits above the low six are kept.
uint32_t rating_mask_after_star_click(uint32_t mask, int stars);

class Toolbar : public vunt::Container {
 public:
  // Starts the icon job when the Application has a job system and an icon.
  Toolbar(Application *app, MainWindow *window);
  ~Toolbar() override;

  // The re-render indicator as the last column, or held aside; false when nothing changed.
  bool show_rerender_indicator(bool shown);
  bool rerender_indicator_shown() const;
  // Shows the icon from its pixels (any square power of two; anything else: no icon and one
  // warning). Main thread, graphics running.
  void set_icon(const uint8_t *rgba, uint32_t width, uint32_t height);

  vunt::GridLayout *grid = nullptr;
  vunt::RerenderIndicator *rerender_indicator = nullptr;  // always valid
  std::shared_ptr<vunt::ButtonGroup> tabs;
  vunt::Button *grid_tab = nullptr;
  vunt::Button *develop_tab = nullptr;
  vunt::Button *configuration_tab = nullptr;
  vunt::Button *rejected_toggle = nullptr;
  vunt::Button *not_rejected_toggle = nullptr;
  vunt::Rating *rating_filter = nullptr;
  vunt::Label *status_label = nullptr;
  vunt::Label *message_label = nullptr;
  vunt::Button *tips_button = nullptr;
  vunt::Image *icon_image = nullptr;
  uint16_t icon_handle = 0xFFFF;
  int children_at_construction = 0;

 private:
  void toggle_filter_flag(vunt::Button *toggle, uint8_t bit);
  void star_clicked(int stars);

  Application *m_app;
  MainWindow *m_window;
  std::unique_ptr<vunt::RerenderIndicator> m_held_indicator;
  std::shared_ptr<corvane::jrs::Job> m_icon_job;
  std::shared_ptr<Toolbar *> m_alive;  // cleared by the destructor; the icon task checks it
  uint16_t m_icon_texture = 0xFFFF;
};

}  // namespace pelmora::ui::components
