// pelmora::plugins::ui::Toolbar ("ToolbarUI"): keeps the toolbar in step with the program: the
// tab of the shown workspace, the sequence filter, the export progress, the status message
// (3 s) and the re-render indicator.
#pragma once

#include <cstdint>

#include "pelmora/plugin.h"

namespace pelmora::ui::components {
class Toolbar;
}

namespace pelmora::plugins::ui {

inline constexpr uint64_t k_status_message_ms = 3000;

class Toolbar : public Plugin {
 public:
  explicit Toolbar(Application *app);
  ~Toolbar() override;

  // The export label from the exporter's pending count, and the status message.
  void update_export_status();
  // The export label for that many pending exports; true when it changed.
  bool show_export_count(int count);

  void e_workspace_entered_grid() override;
  void e_workspace_entered_develop() override;
  void e_workspace_entered_configuration() override;
  void e_app_sequence_filter_changed() override;
  void e_app_setting_changed(const Setting *setting) override;
  void e_jobs_reserved_1(void *) override { update_export_status(); }
  void e_jobs_reserved_2(void *) override { update_export_status(); }
  void e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &) override { update_export_status(); }
  void e_jobs_gpu_batch_done() override { update_export_status(); }

  pelmora::ui::components::Toolbar *m_toolbar;
  uint64_t m_message_time = 0;
  int m_export_count = 0;
};

}  // namespace pelmora::plugins::ui
