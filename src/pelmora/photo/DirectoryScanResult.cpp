/*
 * Turns a named file or folder into a scanned EditSequence, or into an error the caller can show.
 * The path is made absolute and its type checked, then the folder is scanned and, for a named
 * file, its first edit is looked up. Exceptions derived from std::exception are caught and become
 * the result's error. The sequence is stored only as the last step, so a result never holds both a
 * sequence and an error.
 */
#include "pelmora/photo/DirectoryScanResult.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "pelmora/photo/Photo.h"

namespace pelmora::photo {
namespace {

std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

corvane::Error cannot_open(const char *category, const std::filesystem::path &path, const std::string &reason) {
  return corvane::Error(category, fmt::format("Cannot open {} as an image or folder. Reason: {}", path.string(), reason));
}

}  // namespace

DirectoryScanResult prepare_open_file(const std::filesystem::path &path, bool recursive, bool include_jpeg,
                                      EditSequence::thumbnail_provider_provider_t provider,
                                      corvane::jrs::JobSystem *job_system) {
  DirectoryScanResult result;
  // The path as given stays in the result if making it absolute throws.
  result.path = path;
  result.recursive = recursive;
  try {
    const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
    result.path = absolute;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(absolute, ec);
    const bool named_file = std::filesystem::is_regular_file(status);
    if (!named_file && !std::filesystem::is_directory(status)) {
      // `ec` is empty when the path exists but is, say, a socket or a device; the fixed text then
      // serves as the reason.
      result.error = cannot_open("filesystem", absolute, ec ? ec.message() : "it is neither a file nor a folder");
      if (ec) result.error->system_error = ec;
      return result;
    }

    const std::filesystem::path folder = named_file ? absolute.parent_path() : absolute;
    auto sequence = std::make_shared<EditSequence>(folder, recursive, include_jpeg, std::move(provider));
    corvane::Result<std::vector<std::shared_ptr<Photo>>> scanned = sequence->rescan_directory(job_system);
    if (!scanned) {
      const corvane::Error &e = scanned.error();
      // The reason is the system error's text if there is one, else the scan's own reason, else
      // its message.
      corvane::Error error = cannot_open(e.category, absolute,
                                         e.system_error ? e.system_error.message() : e.reason.empty() ? e.message : e.reason);
      // cannot_open fills in only category and message, so the codes are carried over by hand.
      error.system_error = e.system_error;
      error.code = e.code;
      result.error = std::move(error);
      return result;
    }
    if (sequence->photos.empty()) {
      result.error = corvane::Error(
          "directory_scan", fmt::format("No compatible RAW image files found in {}.", forward_slashes(folder.string())));
      return result;
    }
    // If the named file is not in the sequence or has no edits, `edit` stays null and the scan
    // still succeeds.
    if (named_file)
      if (const std::shared_ptr<Photo> photo = sequence->find_photo(absolute); photo && !photo->edits.empty())
        result.edit = photo->edits.front();
    result.sequence = std::move(sequence);
  } catch (const std::filesystem::filesystem_error &e) {
    // filesystem_error derives from std::exception, so its handler must come first to keep the
    // code.
    result.error = cannot_open("filesystem", path, e.code().message());
    result.error->code = e.code().value();
    result.error->reason = e.what();
  } catch (const std::exception &e) {
    result.error = cannot_open("filesystem", path, e.what());
  }
  return result;
}

}  // namespace pelmora::photo
