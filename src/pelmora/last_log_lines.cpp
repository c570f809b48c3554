/*
 * Keeps formatted log lines in a ring and reads them back without a lock. The writer sets a slot's
 * number to 0, fills the slot, then publishes the new number and the total. The reader checks the
 * number before and after copying and drops the line if it changed.
 */
#include "pelmora/last_log_lines.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

void LastLogLines::sink_it_(const spdlog::details::log_msg &msg) {
  spdlog::memory_buf_t text;
  formatter_->format(msg, text);
  std::size_t size = text.size();
  while (size > 0 && (text[size - 1] == '\n' || text[size - 1] == '\r')) --size;
  size = std::min(size, k_line_bytes);

  // Writers are one at a time (the sink's lock); the reader may be a signal handler on any thread.
  const uint64_t number = m_written.load(std::memory_order_relaxed) + 1;
  Slot &slot = m_slots[(number - 1) % k_lines];
  slot.number.store(0, std::memory_order_relaxed);
  // Keeps the 0 ahead of the text: a reader that copied new bytes then fails its second check.
  std::atomic_thread_fence(std::memory_order_release);
  std::memcpy(slot.text, text.data(), size);
  slot.size.store(size, std::memory_order_relaxed);
  slot.number.store(number, std::memory_order_release);
  m_written.store(number, std::memory_order_release);
}

void LastLogLines::read(void (*out)(void *, const char *, std::size_t), void *context) const {
  const uint64_t written = m_written.load(std::memory_order_acquire);
  // After 70 lines the 64 slots hold 7 to 70, as 70 - 64 + 1 = 7.
  const uint64_t first = written > k_lines ? written - k_lines + 1 : 1;
  char copy[k_line_bytes];
  for (uint64_t number = first; number <= written; ++number) {
    const Slot &slot = m_slots[(number - 1) % k_lines];
    if (slot.number.load(std::memory_order_acquire) != number) continue;
    // The size may already belong to a newer line; the clamp keeps the copy inside the buffer
    // regardless.
    const std::size_t size = std::min(slot.size.load(std::memory_order_relaxed), k_line_bytes);
    std::memcpy(copy, slot.text, size);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.number.load(std::memory_order_relaxed) != number) continue;  // overwritten while copied
    out(context, copy, size);
  }
}

const std::shared_ptr<LastLogLines> &last_log_lines() {
  static const auto *ring = new std::shared_ptr<LastLogLines>(std::make_shared<LastLogLines>());
  return *ring;
}

}  // namespace pelmora
