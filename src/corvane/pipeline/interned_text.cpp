#include "corvane/pipeline/interned_text.h"

#include <mutex>
#include <string>
#include <unordered_set>

namespace corvane::pipeline {

const char *interned_text(std::string_view text) {
  static std::mutex mutex;
  static auto *texts = new std::unordered_set<std::string>();  // kept to the end of the process
  std::lock_guard<std::mutex> lock(mutex);
  return texts->emplace(text).first->c_str();
}

}  // namespace corvane::pipeline
