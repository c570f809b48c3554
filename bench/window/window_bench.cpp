// The main window's costs. In the process: building the UI (toolbar, workspaces, every
// setting's row) beside the window alone, and a frame of the configuration workspace with
// every setting shown, recorded (CPU time) and drawn on llvmpipe (wall time; goal: 8 ms). The
// real program under its own Xvfb: from its start to the first frame of the main window
// (goal: 0.5 s), and an idle window over 10 s, which must draw no frame and use under 1 % of
// a core. PM_BENCH_SMALL=1: one iteration and a 1 s idle span.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "pelmora/event_bus.h"
#include "pelmora/plugins/ui/UISettings.h"
#include "pelmora/plugins/ui/UsageHints.h"
#include "pelmora/plugins/ui/UserInputVisualizer.h"
#include "pelmora/ui/components/SimpleConfigurationPanel.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/ui/workspaces/ConfigurationWorkspace.h"
#include "platform/gfx/gfx.h"
#include "support/bench_mode.h"
#include "support/offscreen_gl.h"
#include "support/fake_window_system.h"
#include "test_application.h"

namespace {

namespace fs = std::filesystem;

using pm_bench::small;

// CPU time of the calling thread alone: time spent asleep or in other threads is not in it. Only
// the difference of two readings means something.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

const std::string k_res = std::string(PM_SOURCE_DIR) + "/res";

bool fonts_present() { return fs::exists(k_res + "/pelmora/font/FiraSans-Regular.ttf"); }

// The main window with every setting the interface plugins register, shown in the
// configuration workspace, at 1200 x 800.
struct Session {
  // Members are destroyed in reverse order, so the window goes before the bus, the application and
  // the window system it was given.
  test_support::FakeWindowSystem system;
  pelmora_test::TestApplication app;
  pelmora::EventBus bus{app.app()};
  std::unique_ptr<pelmora::ui::MainWindow> window;
  std::vector<std::unique_ptr<pelmora::Plugin>> plugins;
  gfx::FrameBufferHandle fb;
  bool gpu = false;
  // Stays false when graphics could not start. The window is then null, so frame() must not be
  // called.
  bool ok = false;

  // With `build` false the window has neither interface nor plugins, which gives the bare cost
  // that BM_WindowWithoutUi measures.
  explicit Session(bool on_gpu, bool build = true) : gpu(on_gpu) {
    system.width = system.pixel_width = 1200;
    system.height = system.pixel_height = 800;
    app.bus = &bus;
    if (gpu && !pm_bench::start_offscreen_gl(1200, 800, fb)) return;
    pelmora::ui::MainWindow::Options options;
    options.res_dir = k_res;
    options.window_system = &system;
    options.backend = gpu ? vg::Backend::Gpu : vg::Backend::Recording;
    window = std::make_unique<pelmora::ui::MainWindow>(app.app(), nullptr, [] { return 0u; }, options);
    app.main_window = window.get();
    if (build) build_ui();
    ok = true;
  }
  // The plugins are made before rebuild(), so the settings they register get their rows in the
  // panel.
  void build_ui() {
    window->build_ui();
    plugins.push_back(std::make_unique<pelmora::plugins::ui::UserInputVisualizer>(app.app()));
    plugins.push_back(std::make_unique<pelmora::plugins::ui::UsageHints>(app.app()));
    plugins.push_back(std::make_unique<pelmora::plugins::ui::UISettings>(app.app()));
    window->configuration_workspace->rebuild();
    window->show_configuration_workspace();
  }
  // Runs after a failed graphics start too, since the constructor returned normally. The plugins
  // go while the window still exists, the application's pointer is cleared before the window is
  // freed, and graphics shut down last, after everything that drew with them.
  ~Session() {
    plugins.clear();
    app.main_window = nullptr;
    window.reset();
    if (gpu && gfx::getCaps()) gfx::shutdown();
  }
  void frame() {
    window->render(0);
    if (gpu) gfx::frame();
  }
};

void BM_WindowWithoutUi(benchmark::State &state) {
  if (!fonts_present()) return state.SkipWithError("fonts or graphics missing: run scripts/setup.sh");
  for (auto _ : state) {
    const double t = thread_seconds();
    // Built inside the timed stretch, but destroyed at the end of the loop body, after the time
    // was taken, so tear-down is not counted.
    Session s(false, false);
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
  }
}

void BM_WindowWithUi(benchmark::State &state) {
  if (!fonts_present()) return state.SkipWithError("fonts or graphics missing: run scripts/setup.sh");
  size_t rows = 0;
  for (auto _ : state) {
    const double t = thread_seconds();
    Session s(false);
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
    // Read after the time is set, so the lookup costs nothing in the result; the last iteration's
    // count is reported.
    rows = s.window->configuration_workspace->panel->rows.size();
  }
  state.counters["settings"] = double(rows);
}

void BM_ConfigurationFrameRecorded(benchmark::State &state) {
  if (!fonts_present()) return state.SkipWithError("fonts or graphics missing: run scripts/setup.sh");
  Session s(false);
  // One frame before the loop keeps the costs of the first drawing out of the measured frames.
  s.frame();
  for (auto _ : state) {
    const double t = thread_seconds();
    // Asks for a new layout each time, so an iteration covers layout as well as recording.
    s.window->gui()->request_relayout();
    s.frame();
    state.SetIterationTime(thread_seconds() - t);
  }
  state.counters["settings"] = double(s.window->configuration_workspace->panel->rows.size());
}

// Sets no time of its own. The library's clock runs around the loop, and its wall time includes
// llvmpipe's worker threads, which thread_seconds() would miss.
void BM_ConfigurationFrameOnLlvmpipe(benchmark::State &state) {
  if (!fonts_present()) return state.SkipWithError("fonts or graphics missing: run scripts/setup.sh");
  Session s(true);
  if (!s.ok) return state.SkipWithError("no OpenGL");
  s.frame();
  for (auto _ : state) {
    s.window->gui()->request_relayout();
    s.frame();
  }
  state.counters["settings"] = double(s.window->configuration_workspace->panel->rows.size());
}

// ---- The real program under Xvfb ----------------------------------------------------------

bool on_path(const char *program) {
  // The shell's `command -v` succeeds only if the name can be run; system() then returns 0.
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Owns one process: the destructor kills and reaps it, so a benchmark that returns early leaves
// nothing running.
struct Child {
  pid_t pid = -1;
  ~Child() { stop(SIGKILL); }
  void stop(int sig) {
    // kill() takes 0 and -1 as whole groups of processes, so a child that was never started, or
    // whose fork failed, must stop here.
    if (pid <= 0) return;
    kill(pid, sig);
    // Blocks until the process has ended and leaves no zombie. Clearing pid afterwards makes a
    // second stop() harmless, even if the system has reused the number.
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// Starts argv with its output in `out`; `env` entries are added.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, const std::string &out,
            const std::string &cwd = {}) {
  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork failed; what follows runs in the new process.
  if (pid != 0) return pid;
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  dup2(fd, 2);
  // putenv() keeps the pointer instead of copying. The strings live in this process's copy of
  // memory until exec replaces it.
  for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only if execvp() failed. _exit() skips the exit handlers and stream buffers inherited
  // from the parent, which exit() would run and flush a second time.
  _exit(127);
}

// A file that is missing or unreadable gives an empty string, so callers may poll before it
// exists.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until `text` is in the file; the seconds since `start`, or a negative number.
double wait_for(const std::string &path, const std::string &text, std::chrono::steady_clock::time_point start,
                double timeout = 20) {
  for (;;) {
    // The clock is read before the file, and the text is looked for before the timeout is checked,
    // so a late find still counts. The 2 ms pause and the reading time bound the precision.
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (read_file(path).find(text) != std::string::npos) return t;
    if (t > timeout) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// User plus system time of the process in clock ticks, or -1 if its stat file cannot be read.
long cpu_ticks(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The second field is the command name in brackets, which may itself hold spaces and brackets.
  // In "42 (a) b) S 1" the last ')' is the one that ends it, and two characters on stands "S",
  // field 3, where the loop starts counting.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// A private X server with its own directory, named after this process so that runs side by side do
// not share it. `ok` tells whether the server came up.
struct XSession {
  fs::path dir;
  Child xvfb;
  std::string display;
  bool ok = false;

  XSession() {
    if (!on_path("Xvfb")) return;
    dir = fs::temp_directory_path() / ("pelmora-window-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "home");
    // Process 1234 starts at display 90 + 34 = 124 and tries up to 143; a display already taken
    // uses up a try.
    for (int n = 90 + getpid() % 50, tries = 0; tries < 20 && !ok; ++n, ++tries) {
      display = ":" + std::to_string(n);
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
      xvfb.pid = spawn({"Xvfb", display, "-nolisten", "tcp", "-screen", "0", "1600x1000x24"}, {},
                       (dir / "xvfb.txt").string());
      // Waits up to 200 x 10 ms = 2 s for the server's socket, the sign that it listens.
      for (int i = 0; i < 200 && !ok; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = fs::exists("/tmp/.X11-unix/X" + std::to_string(n));
      }
      // The next try overwrites the pid, so this server must be ended first.
      if (!ok) xvfb.stop(SIGKILL);
    }
  }
  ~XSession() {
    // The server goes first because its output file lies in the directory. The error_code overload
    // keeps a failed removal from throwing out of a destructor.
    xvfb.stop(SIGTERM);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The temporary home keeps the user's own settings out of the measurement, and the empty
  // WAYLAND_DISPLAY steers the program to the X display. Programs started from one XSession share
  // that home.
  pid_t start_program(const std::string &out) {
    return spawn({std::string(PM_BINARY_DIR) + "/pelmora", "-v", "pm=trace"},
                 {"DISPLAY=" + display, "HOME=" + (dir / "home").string(), "XDG_DATA_HOME=", "WAYLAND_DISPLAY="},
                 out, PM_BINARY_DIR);
  }
};

void BM_StartToFirstFrame(benchmark::State &state) {
  XSession x;
  if (!x.ok) return state.SkipWithError("no OpenGL: Xvfb is not installed");
  double window = 0, first = 0;
  for (auto _ : state) {
    const std::string out = (x.dir / "out.txt").string();
    const auto start = std::chrono::steady_clock::now();
    Child program;
    program.pid = x.start_program(out);
    // Both waits count from the same start, so the second time includes the first.
    const double mapped = wait_for(out, "First SDL_PumpEvents", start);
    const double frame = wait_for(out, "Frame 0: UI", start);
    state.SetIterationTime(frame);
    program.stop(SIGTERM);
    if (frame < 0 || mapped < 0) return state.SkipWithError("the program drew no frame");
    window += mapped;
    first += frame;
  }
  state.counters["window_s"] = window / double(state.iterations());
  state.counters["first_frame_s"] = first / double(state.iterations());
}

void BM_IdleWindow(benchmark::State &state) {
  XSession x;
  if (!x.ok) return state.SkipWithError("no OpenGL: Xvfb is not installed");
  const double span = small() ? 1.0 : 10.0;
  for (auto _ : state) {
    const std::string out = (x.dir / "out.txt").string();
    Child program;
    program.pid = x.start_program(out);
    if (wait_for(out, "Frame 0: UI", std::chrono::steady_clock::now()) < 0)
      return state.SkipWithError("the program drew no frame");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the start-up's last frames
    auto count_frames = [&] {
      const std::string log = read_file(out);
      size_t n = 0;
      // Counts over the whole log so far; only the difference of two counts belongs to the idle
      // span.
      for (size_t at = log.find(": UI "); at != std::string::npos; at = log.find(": UI ", at + 1)) ++n;
      return n;
    };
    const size_t frames_before = count_frames();
    const long ticks_before = cpu_ticks(program.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(span));
    const long ticks = cpu_ticks(program.pid) - ticks_before;
    const size_t frames = count_frames() - frames_before;
    // The time is just the fixed span; the findings are in the counters.
    state.SetIterationTime(span);
    state.counters["frames"] = double(frames);
    // Ticks to percent of one core: 10 ticks at 100 per second over 10 s give 100 * 10 / 100 / 10
    // = 1 %.
    state.counters["cpu_percent"] = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / span;
    program.stop(SIGTERM);
  }
}

const int kIterations = small() ? 1 : 50;

BENCHMARK(BM_WindowWithoutUi)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(small() ? 1 : 10);
BENCHMARK(BM_WindowWithUi)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(small() ? 1 : 10);
BENCHMARK(BM_ConfigurationFrameRecorded)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kIterations);
BENCHMARK(BM_ConfigurationFrameOnLlvmpipe)->Unit(benchmark::kMillisecond)->Iterations(small() ? 1 : 30);
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(small() ? 1 : 5);
// A single iteration, as the counters are overwritten, not averaged.
BENCHMARK(BM_IdleWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
