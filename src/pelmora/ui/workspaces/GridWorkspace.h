// pelmora::ui::workspaces::GridWorkspace: the library screen: file browser, grid of the folder's photos and the preset sidebar.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/result.h"
#include "corvane/frame_view.h"
#include "pelmora/ui/components/EditTileType.h"
#include "pelmora/ui/components/Masonry.h"
#include "pelmora/ui/workspaces/Workspace.h"

namespace vunt {
class FileBrowser;
class PopoverSplitPane;
class Popup;
class Scroller;
struct FileBrowserEvent;
struct FileSystemWorkerTask;
}  // namespace vunt
namespace pelmora::photo {
class Edit;
}
namespace pelmora::ui::components {
class ExportPanel;
}

namespace pelmora::ui::workspaces {

// Tile i of the grid masonry shows edit i of the sequence's filtered list.
class GridWorkspace : public Workspace {
 public:
  using Direction = components::Masonry::Direction;

  explicit GridWorkspace(Application *app);
  ~GridWorkspace() override;

  int focussed_tile_index() const;
  const std::vector<int> &get_selection() const;
  // Focuses silently, then tells the bus: selection about to move, selection changed.
  void focus_tile(int index);
  // Count 0 or less announces the current focus again.
  void step_focus(Direction dir, int count);
  void develop_focussed();
  // By identity in the sequence's filtered list; -1 when absent or no folder is open.
  int find_edit_index(const photo::Edit *edit) const;
  // Centred on the mouse; both points are ignored.
  void spawn_right_click_menu(Eigen::Vector2f window_mouse, Eigen::Vector2f local_mouse);
  void open_export_album_ui();

  // Handlers of the file browser, the grid and the preset masonries.
  void on_file_browser_event(vunt::FileBrowserEvent &event);
  void on_grid_event(const components::MasonryEvent &event);
  void on_preset_event(const components::MasonryEvent &event);
  // Runs one file-browser task as a CPU job, its finish on the main thread.
  void run_file_system_task(vunt::FileSystemWorkerTask &task);
  // The album action: checks the folder, then queues the selected edits in tile order.
  void queue_album(components::ExportPanel &panel, vunt::Popup *popup);

  // Where "fb.json" lies: the preferences folder.
  static std::filesystem::path file_browser_state_file();

  components::EditTileType grid_tile_type{false};
  components::EditTileType preset_tile_type{true};
  components::Masonry *grid_masonry = nullptr;
  components::Masonry *preset_masonry = nullptr;
  vunt::FileBrowser *file_browser = nullptr;
  vunt::Scroller *grid_scroller = nullptr;
  vunt::Scroller *file_browser_scroller = nullptr;
  vunt::Scroller *preset_scroller = nullptr;
  vunt::PopoverSplitPane *outer_pane = nullptr;
  vunt::PopoverSplitPane *inner_pane = nullptr;
  // The before/after strengths of the selected tile.
  std::array<corvane::QuadSlot, corvane::NUM_QUAD_SLOTS> strengths{};
};

// The album's output folder, made one level deep when missing. Errors of category "export":
// "could not check output directory", "could not create output directory", "output
// directory path exists, but is not a directory".
corvane::Result<void> prepare_album_directory(const std::filesystem::path &folder);

}  // namespace pelmora::ui::workspaces
