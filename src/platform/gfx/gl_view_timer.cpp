// Brackets each view with two GPU timestamps and reads them back in a later frame. Every frame
// records into one slot of a small ring; begin_frame first harvests finished slots, then reuses
// the one whose turn it is. Calls must run begin_frame, then begin_view and end_view in pairs,
// then end_frame, with the GL context current.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/gfx/gl_view_timer.h"

#include <GL/glcorearb.h>

#include <algorithm>

namespace gfx::detail {

// Query objects are kept between frames, so a slot only creates new ones when a frame needs more
// than any earlier frame in it.
uint32_t GlViewTimer::next_query(Slot &slot) {
  if (slot.used == slot.queries.size()) {
    GLuint q = 0;
    glCreateQueries(GL_TIMESTAMP, 1, &q);
    slot.queries.push_back(q);
  }
  return slot.queries[slot.used++];
}

// Needs a slot with at least one query, which pending guarantees. View i owns queries 2i and 2i+1,
// so the second view reads queries 2 and 3. A view id timed twice in one frame keeps its last
// times, while the span covers both.
bool GlViewTimer::collect(Slot &slot) {
  // The last query of a frame finishes last: when it is in, all of them are.
  GLint available = 0;
  glGetQueryObjectiv(slot.queries[slot.used - 1], GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) return false;
  Times span{INT64_MAX, INT64_MIN, slot.frame};
  for (size_t i = 0; i < slot.views.size(); ++i) {
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v(slot.queries[2 * i], GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(slot.queries[2 * i + 1], GL_QUERY_RESULT, &end);
    const Times t{int64_t(begin), int64_t(end), slot.frame};
    Latest &l = latest_[slot.views[i]];
    l.name = slot.names[i];
    l.times = t;
    span.begin = std::min(span.begin, t.begin);
    span.end = std::max(span.end, t.end);
  }
  frame_ = span;
  latency_ = recording_frame_ - slot.frame;
  slot.pending = false;
  return true;
}

void GlViewTimer::begin_frame(uint32_t frame_number) {
  recording_frame_ = frame_number;
  std::array<Slot *, kFramesInFlight> order{};
  for (uint32_t i = 0; i < kFramesInFlight; ++i) order[i] = &slots_[i];
  std::sort(order.begin(), order.end(), [](const Slot *a, const Slot *b) { return a->frame < b->frame; });
  // Oldest first, so newer times overwrite older ones; once one frame is unfinished, later ones
  // are not asked.
  for (Slot *s : order)
    if (s->pending && !collect(*s)) break;
  // With four slots, frame 9 takes slot 1, last used by frame 5, whose results had their final
  // chance in the loop above.
  current_ = frame_number % kFramesInFlight;
  Slot &slot = slots_[current_];
  // Still running after kFramesInFlight frames: its times are given up, its queries reused.
  slot.pending = false;
  slot.used = 0;
  slot.views.clear();
  slot.names.clear();
  slot.frame = frame_number;
}

void GlViewTimer::begin_view(ViewId view, const std::string &name) {
  Slot &slot = slots_[current_];
  slot.views.push_back(view);
  slot.names.push_back(name);
  glQueryCounter(next_query(slot), GL_TIMESTAMP);
  open_ = true;
}

void GlViewTimer::end_view() {
  if (!open_) return;
  glQueryCounter(next_query(slots_[current_]), GL_TIMESTAMP);
  open_ = false;
}

void GlViewTimer::end_frame() {
  end_view();
  Slot &slot = slots_[current_];
  slot.pending = slot.used > 0;
  // Without a flush, a frame that is never presented could leave its queries unsubmitted.
  if (slot.pending) glFlush();
}

GlViewTimer::Times GlViewTimer::view(ViewId view, const std::string &name) const {
  // An id reused under another name yields empty times until the new view has been measured. The
  // id must be below kMaxViews.
  const Latest &l = latest_[view];
  return l.name == name ? l.times : Times{};
}

void GlViewTimer::destroy() {
  for (Slot &s : slots_) {
    if (!s.queries.empty()) glDeleteQueries(GLsizei(s.queries.size()), s.queries.data());
    s = Slot{};
  }
  latest_ = {};
  frame_ = {};
  latency_ = 0;
  open_ = false;
}

}  // namespace gfx::detail
