// RawImageData: decoded raw samples with their crop, CFA, levels and camera data;
// RawImage is the shared reference to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rawspeed/Camera.h"
#include "platform/rawspeed/ColorFilterArray.h"
#include "platform/rawspeed/Point2D.h"

namespace rawspeed {

enum class RawImageType { UINT16, F32 };

// A grid of integers with its own row stride.
struct Array2DRef {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<int> values;

  int operator()(int row, int col) const { return values[size_t(row) * stride + col]; }
};

struct ImageMetaData {
  std::string make;  // as the file or decoder names it
  std::string model;
  std::string mode;
  // Empty when the camera database has no entry for the camera.
  std::string canonical_make;
  std::string canonical_model;
  std::string canonical_id;
  int isoSpeed = 0;
  // White-balance multipliers per channel, when known.
  std::optional<std::array<float, 4>> wbCoeffs;
  // XYZ to camera, row-major, three per row; empty for a DNG with its own
  // calibration, which the caller reads from the file's tags.
  std::vector<NotARational> colorMatrix;
};

class RawImageData {
 public:
  // Points the image at samples owned by `owner`; the whole frame is the crop.
  void setData(uint8_t *data, iPoint2D uncropped, uint32_t pitch_bytes, uint32_t cpp,
               RawImageType type, std::shared_ptr<void> owner);
  // Crops relative to the uncropped frame; throws when it does not fit.
  void setCrop(iPoint2D offset, iPoint2D size);

  iPoint2D getUncroppedDim() const { return uncropped_; }
  iPoint2D getCropOffset() const { return crop_offset_; }
  uint32_t getCpp() const { return cpp_; }
  RawImageType getDataType() const { return type_; }
  uint8_t *getDataUncropped(uint32_t x, uint32_t y) const;
  uint32_t getBpp() const { return cpp_ * (type_ == RawImageType::UINT16 ? 2 : 4); }

  // Nothing to fix in this layer: the decoder maps out no pixels.
  void fixBadPixels() {}

  iPoint2D dim;          // cropped size
  uint32_t pitch = 0;    // bytes per row
  uint32_t padding = 0;  // bytes after the samples of a row
  bool isCFA = true;
  // Bayer patterns relative to the crop, larger ones to the uncropped frame.
  ColorFilterArray cfa;
  int blackLevel = -1;  // negative: unknown
  // Per CFA position, relative to the crop.
  std::optional<Array2DRef> blackLevelSeparate;
  std::optional<int> whitePoint;
  ImageMetaData metadata;

 private:
  uint8_t *data_ = nullptr;
  iPoint2D uncropped_;
  iPoint2D crop_offset_;
  uint32_t cpp_ = 1;
  RawImageType type_ = RawImageType::UINT16;
  std::shared_ptr<void> owner_;
};

using RawImage = std::shared_ptr<RawImageData>;

}  // namespace rawspeed
