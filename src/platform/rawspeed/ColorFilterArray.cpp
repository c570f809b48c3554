/*
 * Keeps a repeating colour pattern row by row and wraps lookups into it. setSize must come before
 * setColorAt, because it allocates the cells and a default pattern has none.
 */
#include "platform/rawspeed/ColorFilterArray.h"

#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {

void ColorFilterArray::setSize(const iPoint2D &size) {
  // A zero width or height passes and leaves no cells, so getColorAt answers UNKNOWN before it
  // could divide by zero.
  if (size.x < 0 || size.y < 0 || size.area() > 64 * 64)
    throw RawDecoderException("CFA size out of range");
  size_ = size;
  cfa_.assign(size_t(size.area()), CFAColor::UNKNOWN);
}

CFAColor ColorFilterArray::getColorAt(int x, int y) const {
  if (cfa_.empty()) return CFAColor::UNKNOWN;
  // The second remainder folds negatives: with width 6, x = -1 gives -1, then 5, then 5.
  const int xi = ((x % size_.x) + size_.x) % size_.x;
  const int yi = ((y % size_.y) + size_.y) % size_.y;
  return cfa_[size_t(yi) * size_.x + xi];
}

void ColorFilterArray::setColorAt(iPoint2D pos, CFAColor color) {
  if (pos.x < 0 || pos.y < 0 || pos.x >= size_.x || pos.y >= size_.y)
    throw RawDecoderException("CFA position out of range");
  cfa_[size_t(pos.y) * size_.x + pos.x] = color;
}

std::string ColorFilterArray::colorToString(CFAColor color) {
  switch (color) {
    case CFAColor::RED: return "RED";
    case CFAColor::GREEN: return "GREEN";
    case CFAColor::BLUE: return "BLUE";
    case CFAColor::CYAN: return "CYAN";
    case CFAColor::MAGENTA: return "MAGENTA";
    case CFAColor::YELLOW: return "YELLOW";
    case CFAColor::WHITE: return "WHITE";
    case CFAColor::FUJI_GREEN: return "FUJIGREEN";
    default: return "UNKNOWN";
  }
}

}  // namespace rawspeed
