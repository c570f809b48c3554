// pelmora::photo::PrioritySlots: the job-priority claims that requesters put on a photo or an edit.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace pelmora::photo {

enum PrioritySlot : uint8_t { DEVELOP = 0, GRID = 1, PRELOAD = 2, SPARE = 3 };
inline constexpr int32_t k_no_priority = -9999999;
// A slot whose mask bit is clear counts this much less: the workspace on screen comes first.
inline constexpr int32_t k_inactive_slot_penalty = 90000;

// Written on the main thread, read by the job system's threads while it orders jobs.
struct PrioritySlots {
  std::array<std::atomic<int32_t>, 4> priorities{k_no_priority, k_no_priority, k_no_priority, k_no_priority};
  std::atomic<uint16_t> priority_mask{0xffff};

  // The larger of k_no_priority and the largest slot, a slot with its mask bit clear counting
  // k_inactive_slot_penalty less. A slot at k_no_priority makes no claim.
  int32_t get_priority() const;
  // The largest of the given slots' values, mask ignored; k_no_priority when none claims.
  int32_t highest_claim(std::initializer_list<PrioritySlot> slots) const;
};

}  // namespace pelmora::photo
