// pelmora::ui::workspaces::Workspace: one screen below the toolbar, with its kind and its root
// container, which the main window lends to the UI root while the workspace is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <Eigen/Core>

#include "vunt/Container.h"

namespace pelmora {
class Application;
}

namespace pelmora::ui::workspaces {

// Bits, so that kinds combine into the masks of commands and shortcuts.
enum WorkspaceKind : int32_t {
  GRID = 1,
  DEVELOP = 2,
  CONFIGURATION = 4,
};
inline constexpr int32_t k_any_workspace = -1;

class Workspace {
 public:
  Workspace(Application *app, int32_t kind, std::string_view root_name);
  virtual ~Workspace();
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  // Moves the root container into `ui_root` as its last child, and back out of it without
  // destroying it: the screen keeps its scroll positions and panel contents while hidden.
  void attach(vunt::Container &ui_root);
  void detach(vunt::Container &ui_root);
  bool shown() const { return m_held == nullptr; }

  Application *app;
  const int32_t kind;
  vunt::Container *root;  // always valid; owned by the workspace or, while shown, the UI root
  // Opens the menu of a preset tile (window and local mouse position, the tile's index). The
  // preset sidebar, which owns that menu, sets it; without it a right click does nothing.
  std::function<void(Eigen::Vector2f, Eigen::Vector2f, int)> preset_menu;
  // The automatic edit of the selected edits, and learning it from them, for the right-click
  // menus. The develop bindings, which own the learned table, set them; unset, the items only close.
  std::function<void()> auto_edit, learn_auto_edit;

 private:
  std::unique_ptr<vunt::Container> m_held;
};

}  // namespace pelmora::ui::workspaces
