/*
 * Reduces the slots' claims to one number, reading each atomic separately, so a concurrent write
 * may show in some slots and not yet in others.
 */
#include "pelmora/photo/PrioritySlots.h"

#include <algorithm>

namespace pelmora::photo {

int32_t PrioritySlots::get_priority() const {
  int32_t best = k_no_priority;
  const uint16_t mask = priority_mask.load();
  for (size_t i = 0; i < priorities.size(); ++i) {
    const int32_t v = priorities[i].load();
    if (v == k_no_priority) continue;
    // With its bit clear, a claim of 100 counts as -89900 and loses to an active 0.
    best = std::max(best, (mask & (1u << i)) ? v : v - k_inactive_slot_penalty);
  }
  return std::max(best, k_no_priority);
}

int32_t PrioritySlots::highest_claim(std::initializer_list<PrioritySlot> slots) const {
  int32_t best = k_no_priority;
  for (PrioritySlot s : slots) best = std::max(best, priorities[s].load());
  return best;
}

}  // namespace pelmora::photo
