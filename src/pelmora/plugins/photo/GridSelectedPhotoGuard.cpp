/*
 * Follows the grid selection with two shared pointers: the photo, and its decoded frame once there
 * is one. A selection made before decoding leaves m_frame empty, and each finished job then tries
 * again until the frame can be taken.
 */
#include "pelmora/plugins/photo/GridSelectedPhotoGuard.h"

#include <mutex>

#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::plugins::photo {

GridSelectedPhotoGuard::GridSelectedPhotoGuard(Application *app_) : Plugin(app_, "GridSelectedPhotoGuard") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_JOBS | EVENT_GROUP_GRID;
}

// Needs m_photo to be set. The result is null while no decoded frame exists; the photo's mutex is
// held for the read.
void GridSelectedPhotoGuard::lock_frame() {
  std::lock_guard<std::mutex> lock(m_photo->mutex);
  m_frame = m_photo->engine_data_frame.lock();
}

void GridSelectedPhotoGuard::e_grid_selection_changed(int tile_index) {
  // An index outside the list holds nothing rather than a stale photo.
  m_frame.reset();
  m_photo.reset();
  if (!app->sequence || tile_index < 0 || size_t(tile_index) >= app->sequence->filtered.size()) return;
  m_photo = app->sequence->filtered[size_t(tile_index)]->photo;
  if (m_photo) lock_frame();
}

// Which job finished is not looked at; once m_frame is held this does nothing.
void GridSelectedPhotoGuard::e_jobs_job_finished(const std::shared_ptr<corvane::jrs::Job> &) {
  if (!m_frame && m_photo) lock_frame();
}

void GridSelectedPhotoGuard::e_app_sequence_changed() {
  m_frame.reset();
  m_photo.reset();
}

}  // namespace pelmora::plugins::photo
