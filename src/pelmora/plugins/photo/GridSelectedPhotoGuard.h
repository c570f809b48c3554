// pelmora::plugins::photo::GridSelectedPhotoGuard: keeps the decoded data of the photo selected in
// the grid alive, taking it as soon as it exists.
#pragma once

#include <memory>

#include "pelmora/plugin.h"

namespace corvane {
class EngineDataFrame;
}

namespace pelmora::plugins::photo {

class GridSelectedPhotoGuard : public Plugin {
 public:
  explicit GridSelectedPhotoGuard(Application *app);
  void e_grid_selection_changed(int tile_index) override;
  void e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &job) override;
  void e_app_sequence_changed() override;

  std::shared_ptr<corvane::EngineDataFrame> m_frame;
  std::shared_ptr<pelmora::photo::Photo> m_photo;

 private:
  void lock_frame();
};

}  // namespace pelmora::plugins::photo
