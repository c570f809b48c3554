// corvane::pipeline::DenoisingTile: one tile of a level's denoised-tile grid and the signal that
// its denoised pixels are in the source texture.
#pragma once

#include <cstdint>

#include "corvane/jrs/ResRef.h"
#include "corvane/jrs/ResSlot.h"
#include "corvane/jrs/Signal.h"

namespace corvane::pipeline {

struct DenoisingTile {
  int32_t x = 0;  // pixels of the level
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  jrs::ResSlot<jrs::Signal> uploaded;
  jrs::ResRef<jrs::Signal> uploaded_ref;  // empty until the tile is first scheduled
  int32_t col = 0;
  int32_t row = 0;
  int32_t lod = 0;

  DenoisingTile() { uploaded.make_signal("uploaded"); }
};

}  // namespace corvane::pipeline
