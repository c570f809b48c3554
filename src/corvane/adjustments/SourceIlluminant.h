// The white-balance source of an edit: who chose it, and the chromaticity once known.
#pragma once

#include <cstdint>
#include <optional>

#include <Eigen/Core>

namespace corvane {

struct SourceIlluminant {
  enum class Mode : int32_t {
    MANUAL = 0,
    CAMERA_GUESS = 1,
    AUTO_EDIT = 2,
  };

  Mode mode = Mode::CAMERA_GUESS;
  std::optional<Eigen::Vector2d> xy;

  bool operator==(const SourceIlluminant &) const = default;
};

}  // namespace corvane
