// pelmora::photo::Intent: what a render of an edit is for; it picks the cached engine frame and texture.
#pragma once

#include <cstdint>

namespace pelmora::photo {

enum class Intent : uint8_t { DEVELOP = 0, FULL_RESOLUTION = 1, THUMBNAIL = 2 };
inline constexpr int k_intent_count = 3;

// "DEVELOP", "FULL_RESOLUTION", "THUMBNAIL": the bracketed part of engine-frame names.
constexpr const char *intent_name(Intent intent) {
  switch (intent) {
    case Intent::DEVELOP: return "DEVELOP";
    case Intent::FULL_RESOLUTION: return "FULL_RESOLUTION";
    case Intent::THUMBNAIL: return "THUMBNAIL";
  }
  return "";
}

}  // namespace pelmora::photo
