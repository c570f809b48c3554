// pelmora::ui::components::MasonryEvent: what a Masonry tells its owner about focus, selection, clicks and hover.
#pragma once

#include <vector>

namespace vunt {
struct Event;
}

namespace pelmora::ui::components {

struct MasonryEvent {
  enum Type : int { FOCUS = 0, SELECTION = 1, CLICK = 2, HOVER = 3 };

  int type = FOCUS;
  int tile = -1;       // the clicked tile for CLICK
  int focussed = -1;   // the focussed tile after the change, -1 when none
  std::vector<int> selected;    // became selected by this change
  std::vector<int> deselected;  // left the selection by this change
  const vunt::Event *event = nullptr;  // CLICK and HOVER; valid during the callback only
  int hovered = -1;    // HOVER: the tile entered or left
};

}  // namespace pelmora::ui::components
