// pelmora::photo::DirectoryScanResult and prepare_open_file: a named file or folder scanned into a new sequence.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "base/result.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/photo/EditSequence.h"

namespace pelmora::photo {

// Copied whole from the scanning worker to the main thread.
struct DirectoryScanResult {
  std::filesystem::path path;  // what was named, made absolute
  bool recursive = false;      // the flag the scan was asked for
  std::shared_ptr<EditSequence> sequence;
  std::shared_ptr<Edit> edit;  // the first edit of the named file, when a photo file was named
  std::optional<corvane::Error> error;  // present when the scan failed
};

// Scans a photo file's folder, or a folder, into a new sequence (JPEG files only with
// `include_jpeg`), each folder's thumbnail provider from `provider`. Failures are carried in
// the result: "No compatible RAW image files found in {}." (the folder with '/'), or
// "Cannot open {} as an image or folder. Reason: {}". Runs on any thread.
DirectoryScanResult prepare_open_file(const std::filesystem::path &path, bool recursive, bool include_jpeg,
                                      EditSequence::thumbnail_provider_provider_t provider,
                                      corvane::jrs::JobSystem *job_system);

}  // namespace pelmora::photo
