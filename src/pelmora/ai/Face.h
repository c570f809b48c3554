// pelmora::ai::Face: one detected face: its box, up to five landmarks and the eye flags.
#pragma once

#include <array>
#include <cstdint>

#include <Eigen/Core>

#include "pelmora/ai/DetectedObject.h"

namespace pelmora::ai {

// A list of at most `Capacity` elements held in place, with an 8-bit count.
template <typename T, uint8_t Capacity>
struct FixedList {
  std::array<T, Capacity> items{};
  uint8_t count = 0;

  static constexpr uint8_t capacity() { return Capacity; }
  // False, storing nothing, when the list is full.
  bool push_back(const T &value) {
    if (count >= Capacity) return false;
    items[count++] = value;
    return true;
  }
  const T *begin() const { return items.data(); }
  const T *end() const { return items.data() + count; }
  const T &operator[](size_t i) const { return items[i]; }
};

struct Face {
  DetectedObject face_rectangle;
  FixedList<Eigen::Vector2f, 5> landmarks;  // relative to the image width and height
  bool left_eye_open = true;
  bool right_eye_open = true;
};

}  // namespace pelmora::ai
