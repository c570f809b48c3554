/*
 * Describes a sample buffer that someone else allocated and turns pixel positions into addresses
 * in it. setData must come first, since setCrop and getDataUncropped check against the frame it
 * records.
 */
#include "platform/rawspeed/RawImage.h"

#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {

void RawImageData::setData(uint8_t *data, iPoint2D uncropped, uint32_t pitch_bytes, uint32_t cpp,
                           RawImageType type, std::shared_ptr<void> owner) {
  if (data == nullptr || uncropped.x <= 0 || uncropped.y <= 0 || cpp < 1 || cpp > 4)
    throw RawDecoderException("invalid raw image geometry");
  data_ = data;
  uncropped_ = uncropped;
  cpp_ = cpp;
  type_ = type;
  pitch = pitch_bytes;
  // getBpp reads cpp_ and type_, so both are set before this line. A row of 100 two-byte pixels
  // takes 200 bytes; a pitch of 208 leaves 8 of padding.
  const uint64_t row_bytes = uint64_t(uncropped.x) * getBpp();
  if (pitch < row_bytes) throw RawDecoderException("row pitch smaller than a row");
  padding = uint32_t(pitch - row_bytes);
  owner_ = std::move(owner);
  crop_offset_ = {0, 0};
  dim = uncropped;
}

void RawImageData::setCrop(iPoint2D offset, iPoint2D size) {
  if (offset.x < 0 || offset.y < 0 || size.x <= 0 || size.y <= 0 ||
      int64_t(offset.x) + size.x > uncropped_.x || int64_t(offset.y) + size.y > uncropped_.y)
    throw RawDecoderException("crop outside the raw image");
  crop_offset_ = offset;
  dim = size;
}

uint8_t *RawImageData::getDataUncropped(uint32_t x, uint32_t y) const {
  if (x >= uint32_t(uncropped_.x) || y >= uint32_t(uncropped_.y))
    throw IOException("position outside the raw image");
  // Coordinates count from the uncropped frame: with pitch 208 and two bytes per pixel, (2, 1)
  // lies at byte 212.
  return data_ + size_t(y) * pitch + size_t(x) * getBpp();
}

}  // namespace rawspeed
