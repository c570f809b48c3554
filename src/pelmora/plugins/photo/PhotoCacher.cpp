/*
 * Keeps two trails of handles, one for prepared edits and one for decoded frames, which grow at
 * the back with each opened edit and are trimmed at the front. Opening an entry again moves it to
 * the back instead of adding a second one. A null edit or a change of sequence empties both trails
 * along with the current edit.
 */
#include "pelmora/plugins/photo/PhotoCacher.h"

#include <algorithm>

#include "pelmora/application.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora::plugins::photo {

PhotoCacher::PhotoCacher(Application *app_) : Plugin(app_, "PhotoCacher") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_EDIT | EVENT_GROUP_DEVELOP;
  for (IntSetting *s : {&m_edit_trail_length, &m_photo_trail_length}) {
    s->m_tags |= TAG_PERFORMANCE;
    s->m_icon = "\U000F006D";
  }
  m_edit_trail_length.m_help =
      "Sets the number of edits you most recently visited to keep loaded and ready for fast interaction. This is "
      "useful when dealing with pictures you are comparing and going back and forth between, which are not close to "
      "each other. Also useful to allow you to briefly go check out a different photo and then going back to where "
      "you were quickly.\n\nIncreasing this number will make Pelmora use more memory (RAM) in exchange for a faster "
      "experience as described above. It is recommended to set this value anywhere between 0 and 3.";
  m_photo_trail_length.m_help = "See " + m_edit_trail_length.m_display_name + " for an explanation.";
  app->settings->register_setting(&m_edit_trail_length);
  app->settings->register_setting(&m_photo_trail_length);
}

void PhotoCacher::e_develop_edit_opened(EditRef edit) {
  if (!edit) {
    m_current_edit.reset();
    m_photo_trail.clear();
    m_edit_trail.clear();
    return;
  }
  m_current_edit = edit;
  // The same token serves both requests below, the preparation and the decoded frame.
  auto token = edit->photo->get_semaphore_token(app->engine.get());
  EditPrepareHandle prepared = app->prepare_edit(edit, pelmora::photo::Intent::DEVELOP, 0, token);
  // The fresh handle is obtained before the old one for the same frame goes. With a length of 3,
  // opening B on the trail A, B, C gives A, C, B; opening D after that gives C, B, D.
  std::erase_if(m_edit_trail, [&](const EditPrepareHandle &h) {
    return h.pipeline_prepare_handle->frame == prepared.pipeline_prepare_handle->frame;
  });
  m_edit_trail.push_back(std::move(prepared));
  EngineDataFrameHandle frame = app->get_engine_data_frame(edit->photo, token);
  std::erase_if(m_photo_trail, [&](const EngineDataFrameHandle &h) { return h.edf == frame.edf; });
  m_photo_trail.push_back(std::move(frame));
  // Both trails are trimmed on opening an edit, so a changed length takes effect at the next one.
  // A length of 0 also drops the entry just added.
  trim_trail(m_edit_trail, m_edit_trail_length.get());
  trim_trail(m_photo_trail, m_photo_trail_length.get());
}

void PhotoCacher::e_app_sequence_changed() {
  m_current_edit.reset();
  m_photo_trail.clear();
  m_edit_trail.clear();
}

}  // namespace pelmora::plugins::photo
