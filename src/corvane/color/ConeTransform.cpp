/*
 * Fills a ConeTransform with a fixed pair of matrices, unit chroma scale and zeroed harmonics.
 */
#include "corvane/color/ConeTransform.h"

namespace color {

void initDefaultConeTransform(ConeTransform &t) {
  t.amcRGB_to_XYZ << 0.8351337862504244, 0.035004896798352024, 0.13780916077598745,  //
      0.23091987439087155, 0.5865401135816555, 0.20445408493479023,                  //
      -0.158474391414193, -0.5216605458558728, 1.8675420860898797;
  // Inverse of the matrix above, to rounding; change one and the other must follow.
  t.XYZ_to_amcRGB << 1.2217803187531382, -0.13951643455248136, -0.0748833541486603,  //
      -0.4712660374937747, 1.6074531227433198, -0.14120462511714604,                 //
      -0.02796188974537586, 0.4371709197190924, 0.4896660862529244;
  t.chroma_scale = 1.0;
  // Eigen leaves fixed-size vectors uninitialised, so every pair needs its zero here.
  for (auto *table : {&t.hue_shift, &t.inverse_hue_shift, &t.chroma_gain})
    for (auto &pair : *table) pair.setZero();
}

}  // namespace color
