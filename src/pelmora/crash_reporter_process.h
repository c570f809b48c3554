// pelmora::crash::start_reporter: the reporter program started under limits of time and memory.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pelmora::crash {

// What a reporter may take: a dump it cannot report within these is left as it is. A hostile
// dump can name many large files; a real report takes a fraction of a second and under 100 MB.
inline constexpr unsigned k_reporter_seconds = 20;      // wall clock, then SIGALRM ends it
inline constexpr unsigned k_reporter_cpu_seconds = 15;  // then SIGXCPU
inline constexpr std::size_t k_reporter_memory = std::size_t(1) << 30;  // address space

// The descriptor number the reporter gets `done_fd` as.
inline constexpr int k_reporter_done_fd = 3;

// Starts `argv[0]` with `argv` under the limits above; `done_fd` (or -1) becomes descriptor 3
// of the program, every other descriptor is closed, signals are unblocked.
// attached: the program's process id (the caller waits for it), or -1.
// detached: the program's parent ends at once and is reaped here, so nobody waits for the
// program and it leaves no zombie; its standard streams are /dev/null. 0 when started, or -1.
// Async-signal-safe: no allocation, no lock.
pid_t start_reporter(char *const argv[], int done_fd, bool detached);

}  // namespace pelmora::crash
