// The application's graphics callbacks: level choice, formatting, and the layer's reports.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "pelmora/bgfx_callbacks.h"
#include "platform/gfx/gfx.h"

namespace {

// Members are built in declaration order, and each needs the one before it: the sink writes into
// out_, the logger holds the sink, and the callbacks keep a pointer to the logger. Reordering the
// fields would break the constructor.
class CallbacksTest : public ::testing::Test {
 protected:
  CallbacksTest()
      : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)),
        logger_("bgfx-test", sink_),
        callbacks_(&logger_) {
    // Only level and text are printed, with no time stamp, so the tests can compare whole lines
    // exactly.
    sink_->set_pattern("%l|%v");
    logger_.set_level(spdlog::level::info);
  }

  void trace(const char *format, ...) {
    va_list args;
    va_start(args, format);
    callbacks_.traceVargs("r.cpp", 7, format, args);
    va_end(args);
  }
  // Empties the stream as well, so each check sees only what was logged since the previous take().
  std::string take() {
    std::string s = out_.str();
    out_.str({});
    return s;
  }

  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  spdlog::logger logger_;
  pelmora::PelmoraBGFXCallbacks callbacks_;
};

// The format decides the level, not the formatted text: four %c in front give an error, but the
// same four after "WARN " give a warning.
TEST_F(CallbacksTest, LevelComesFromTheFormat) {
  logger_.set_level(spdlog::level::trace);
  struct Case {
    const char *format;
    const char *expect;
  } cases[] = {
      {"plain %d", "trace|r.cpp (7) plain 1\n"},
      {"WARN %d", "warning|r.cpp (7) WARN 1\n"},
      {"%c%c%c%c %s", "error|r.cpp (7) abcd x\n"},
      {"WARN %c%c%c%c %s", "warning|r.cpp (7) WARN abcd x\n"},
  };
  for (const Case &c : cases) {
    // The arguments must fit the format, because a mismatch in a variadic call is undefined
    // behaviour.
    if (std::strstr(c.format, "%c"))
      trace(c.format, 'a', 'b', 'c', 'd', "x");
    else
      trace(c.format, 1);
    EXPECT_EQ(take(), c.expect) << c.format;
  }
}

TEST_F(CallbacksTest, DefaultLevelHidesOrdinaryTraces) {
  trace("frame %d", 3);
  EXPECT_EQ(take(), "");
  trace("WARN texture %d", 3);
  trace("%c%c%c%c %s", 'E', '-', '-', '-', "validation");
  EXPECT_EQ(take(), "warning|r.cpp (7) WARN texture 3\nerror|r.cpp (7) E--- validation\n");
}

// "a\n\n" keeps one of its two line feeds, while a message that is only "\n" stays whole. The last
// "\n" expected is the sink's own line ending.
TEST_F(CallbacksTest, OneTrailingLineFeedIsDropped) {
  logger_.set_level(spdlog::level::trace);
  struct Case {
    const char *message;
    const char *expect;
  } cases[] = {{"a\n\n", "a\n"}, {"a\n", "a"}, {"\n", "\n"}, {"", ""}};
  for (const Case &c : cases) {
    trace("%s", c.message);
    EXPECT_EQ(take(), std::string("trace|r.cpp (7) ") + c.expect + "\n") << c.message;
  }
}

TEST_F(CallbacksTest, LongMessagesAreLoggedInFull) {
  const std::string text(10000, 'x');
  trace("WARN %s", text.c_str());
  EXPECT_EQ(take(), "warning|r.cpp (7) WARN " + text + "\n");
}

TEST_F(CallbacksTest, FatalLogsAndCacheMisses) {
  callbacks_.fatal("gl.cpp", 12, bgfx::Fatal::InvalidShader, "bad shader");
  EXPECT_EQ(take(), "critical|bgfx::fatal(): gl.cpp:12  msg:bad shader\n");
  EXPECT_EQ(callbacks_.cacheReadSize(42), 0u);
  char buf[4];
  EXPECT_FALSE(callbacks_.cacheRead(42, buf, 4));
}

TEST_F(CallbacksTest, TheLayerReportsThroughThem) {
  bgfx::Init init;
  init.type = bgfx::RendererType::Noop;
  init.callback = &callbacks_;
  ASSERT_TRUE(bgfx::init(init));
  bgfx::updateTexture2D(bgfx::TextureHandle{}, 0, 0, 0, 0, 1, 1, bgfx::alloc(4));
  // Shut down before reading, so reports made at any point from init to shutdown count, and while
  // callbacks_ is still alive.
  bgfx::shutdown();
  EXPECT_NE(take().find("warning|"), std::string::npos);
}

}  // namespace
