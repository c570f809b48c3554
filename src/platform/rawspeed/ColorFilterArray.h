// ColorFilterArray: the colour of every photosite as a repeating pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rawspeed/Point2D.h"

namespace rawspeed {

enum class CFAColor : uint8_t {
  RED = 0, GREEN = 1, BLUE = 2, CYAN = 3, MAGENTA = 4, YELLOW = 5, WHITE = 6, FUJI_GREEN = 7,
  UNKNOWN = 255
};

class ColorFilterArray {
 public:
  ColorFilterArray() = default;
  explicit ColorFilterArray(const iPoint2D &size) { setSize(size); }

  // Forgets the pattern; every site becomes UNKNOWN.
  void setSize(const iPoint2D &size);
  iPoint2D getSize() const { return size_; }

  // Any coordinates, negative ones included, wrap into the pattern.
  CFAColor getColorAt(int x, int y) const;
  void setColorAt(iPoint2D pos, CFAColor color);

  static std::string colorToString(CFAColor color);

 private:
  iPoint2D size_;
  std::vector<CFAColor> cfa_;
};

}  // namespace rawspeed
