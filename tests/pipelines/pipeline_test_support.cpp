#include "pipeline_test_support.h"

#include <mutex>

#include <HalideRuntime.h>

namespace pm_test {
namespace {

std::mutex g_mutex;
std::string g_last;
halide_error_handler_t g_previous = nullptr;

void record(void *, const char *msg) {
  std::lock_guard lock(g_mutex);
  g_last = msg != nullptr ? msg : "";
}

}  // namespace

RuntimeErrors::RuntimeErrors() { g_previous = halide_set_error_handler(&record); }
RuntimeErrors::~RuntimeErrors() { halide_set_error_handler(g_previous); }
const std::string &RuntimeErrors::last() const { return g_last; }
void RuntimeErrors::clear() {
  std::lock_guard lock(g_mutex);
  g_last.clear();
}

}  // namespace pm_test
