// A synthetic scene DNG with a known colour matrix, written for a benchmark and removed at exit.
#pragma once

#include <array>
#include <string>

#include "DngWriter.h"
#include "support/temp_file.h"

namespace pm_bench {

struct SceneDng : TempFile {
  SceneDng(const std::string &stem, unsigned width, unsigned height) : TempFile(stem, ".dng") {
    dngwrite::DngParams params;
    params.width = width;
    params.height = height;
    params.color_matrix_1 = std::array<double, 9>{0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6};
    params.calibration_illuminant_1 = 21;
    dngwrite::write_scene_dng(params, path);
  }
};

}  // namespace pm_bench
