// The program in a window under its own Xvfb: title, logs, icon, and a clean end on SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "child_process.h"
#include "pelmora/application_build_info.h"

namespace {

using pelmora_test::ChildProcess;

// Asks the shell, whose "command -v" exits with 0 when it finds the name. The name is pasted into
// the command unquoted, so pass plain program names only.
bool on_path(const char *program) {
  return pelmora_test::run_program({"sh", "-c", std::string("command -v ") + program}).exit_code == 0;
}

// An X server on a display number it picks itself (-displayfd), for this test alone.
class XvfbTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("xprop")) GTEST_SKIP() << "Xvfb, xdotool or xprop missing";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The server writes its display number to fd 3 once it accepts clients.
    const std::string script = "exec 3>&" + std::to_string(fds[1]) + "; exec Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1600x1200x24";
    xvfb = std::make_unique<ChildProcess>(std::vector<std::string>{"sh", "-c", script});
    // The parent has to drop its write end. Otherwise the read below would wait forever if the
    // server died before writing its number, since the pipe would never reach its end.
    close(fds[1]);
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << xvfb->output();
    display = ":" + number;

    home = std::filesystem::temp_directory_path() / ("pelmora-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "photos");
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no server was started.
    if (xvfb) {
      xvfb->send_signal(SIGTERM);
      xvfb->wait();
    }
    std::filesystem::remove_all(home);
  }

  std::string x_tool(std::vector<std::string> argv) {
    return pelmora_test::run_program(std::move(argv), {{"DISPLAY", display}}).output;
  }

  std::unique_ptr<ChildProcess> xvfb;
  std::string display;
  std::filesystem::path home;
};

// One start of the program: extra arguments, the signal that ends it, and texts that must or must
// not be in its output by the time the icon is set.
struct WindowRun {
  const char *name;
  std::vector<std::string> args;
  int signal;
  std::vector<std::string> logged;
  std::vector<std::string> not_logged;
};

// Both runs end up on OpenGL. The first asks for it outright, so the message about a different
// renderer must be absent; the second must show it.
const WindowRun k_runs[] = {
    {"OpenGL requested, ended by SIGTERM",
     {"--gl"},
     SIGTERM,
     {"bgfx backend: OpenGL", "Window System: x11"},
     {"Could not initialize BGFX with requested renderer", "render thread"}},
    // The default request is Vulkan, which this graphics layer answers with OpenGL.
    {"default renderer and a render thread asked for, ended by SIGINT",
     {"--render-thread"},
     SIGINT,
     {"Creating a dedicated render thread. This is not fully supported. Expect frame stutters.",
      "Could not initialize BGFX with requested renderer. Selected OpenGL instead.", "bgfx backend: OpenGL"},
     {}},
};

class WindowTest : public XvfbTest, public testing::WithParamInterface<WindowRun> {};

TEST_P(WindowTest, WindowOpensAndASignalEndsTheProgramCleanly) {
  const WindowRun &run = GetParam();
  // Started from `home` with a relative path: it means home/photos, not a folder beside the binary.
  std::vector<std::string> argv{PM_BINARY_DIR "/pelmora", "-v", "pm=trace"};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  argv.push_back("photos");
  ChildProcess app(argv, {{"DISPLAY", display}, {"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"WAYLAND_DISPLAY", ""}},
                   home.string());
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.read_until("Performance counter frequency")) << app.output();
  // The icon line is awaited before the loops below, because they search only the output collected
  // so far. The icon property read further down needs it too.
  ASSERT_TRUE(app.read_until("Set WindowIcon")) << app.output();
  for (const std::string &text : run.logged) EXPECT_NE(app.output().find(text), std::string::npos) << text;
  for (const std::string &text : run.not_logged) EXPECT_EQ(app.output().find(text), std::string::npos) << text;
  EXPECT_EQ(app.output().find("Path does not exist"), std::string::npos);

  // The name is a regular expression, so the bracket is escaped to match literally.
  const std::string window = x_tool({"xdotool", "search", "--name", "^Pelmora \\["});
  ASSERT_FALSE(window.empty()) << "no window titled Pelmora [...]";
  // xdotool prints one window id per line; the first is enough.
  const std::string id = window.substr(0, window.find('\n'));
  EXPECT_EQ(x_tool({"xdotool", "getwindowname", id}),
            std::string("Pelmora [OpenGL] (") + pelmora::build_info().version + ")\n");
  // The 512 x 512 logo reached the window manager's icon property.
  EXPECT_EQ(x_tool({"xprop", "-id", id, "-f", "_NET_WM_ICON", "32c", " = $0, $1", "_NET_WM_ICON"}),
            "_NET_WM_ICON(CARDINAL) = 512, 512");

  app.send_signal(run.signal);
  const std::optional<int> code = app.wait();
  ASSERT_TRUE(code.has_value()) << "ended by the signal itself:\n" << app.output();
  EXPECT_EQ(*code, 0) << app.output();
  EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Brightfold/Pelmora/config.json"));
  EXPECT_NE(app.output().find("alive resources:"), std::string::npos) << app.output();
}

// GoogleTest finds this overload by argument type and prints the run's name in messages instead of
// a dump of the struct's bytes.
void PrintTo(const WindowRun &run, std::ostream *os) { *os << run.name; }

INSTANTIATE_TEST_SUITE_P(Runs, WindowTest, testing::ValuesIn(k_runs), pelmora_test::CaseName());

}  // namespace
