// pelmora::LastLogLines: the last lines logged at every level, kept where the crash handler can read them without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace pelmora {

// A log sink with a ring of fixed slots. The log file is written through a buffer and only
// warnings flush it, so the lines just before a crash exist here alone; the crash handler
// copies them into its dump. Longer lines are cut.
class LastLogLines final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr std::size_t k_lines = 64;
  static constexpr std::size_t k_line_bytes = 400;

  // Calls `out(context, text, size)` for every line, oldest first, without its line end.
  // Async-signal-safe: no lock and no allocation; a line being written meanwhile is left out.
  void read(void (*out)(void *context, const char *text, std::size_t size), void *context) const;

 protected:
  void sink_it_(const spdlog::details::log_msg &msg) override;
  void flush_() override {}

 private:
  struct Slot {
    // The number of the line held, counting from 1; 0 while empty or being written.
    std::atomic<uint64_t> number{0};
    std::atomic<std::size_t> size{0};
    char text[k_line_bytes];
  };
  Slot m_slots[k_lines];
  std::atomic<uint64_t> m_written{0};
};

// The one ring every logger of the logging set-up writes to. Never destroyed: a crash
// during the program's exit still finds it.
const std::shared_ptr<LastLogLines> &last_log_lines();

}  // namespace pelmora
