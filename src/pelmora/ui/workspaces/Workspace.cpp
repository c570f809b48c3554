#include "pelmora/ui/workspaces/Workspace.h"

namespace pelmora::ui::workspaces {

Workspace::Workspace(Application *app, int32_t kind, std::string_view root_name)
    : app(app), kind(kind), m_held(std::make_unique<vunt::Container>()) {
  root = m_held.get();
  root->name = root_name;
  // The row grows a track in proportion to its size: even an empty screen fills the row.
  root->min_size_request = {1, 1};
}

Workspace::~Workspace() {
  // A shown root belongs to the UI root, which the main window empties first.
  if (!m_held && root && root->parent) root->parent->remove(root);
}

void Workspace::attach(vunt::Container &ui_root) {
  if (!m_held) return;
  ui_root.add(std::move(m_held));
}

void Workspace::detach(vunt::Container &ui_root) {
  if (m_held || root->parent != &ui_root) return;
  std::unique_ptr<vunt::Component> c = ui_root.remove(root);
  m_held.reset(static_cast<vunt::Container *>(c.release()));
}

}  // namespace pelmora::ui::workspaces
