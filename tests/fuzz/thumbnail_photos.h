// The photo files the thumbnail-database fuzz target and its seeds key their entries by.
#pragma once

#include <filesystem>
#include <vector>

namespace pm_fuzz {

// Writes the same three files, of fixed bytes and modification times, into `folder` (made
// when missing) and returns their paths: their keys are the same in every run.
std::vector<std::filesystem::path> make_thumbnail_photos(const std::filesystem::path &folder);

}  // namespace pm_fuzz
