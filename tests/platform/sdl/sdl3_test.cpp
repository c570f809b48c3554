/*
 * Exercises the layer that lets SDL3-style code run on SDL2, from event conversion to windows,
 * streams, hints and user folders. Event tests fill an SDL2 union, convert it with
 * sdl3::from_sdl2, and for keys and windows convert it back with sdl3::to_sdl2. Queue tests push
 * events and read them back through the SDL3-style poll and wait calls. The remaining tests call
 * the SDL3 names directly and check SDL3 conventions, such as true for success and null for a
 * missing value. SDL state is global to the process, so tests that start a subsystem also shut it
 * down, and driver hints are set before video starts.
 */
#include "platform/sdl/sdl3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Starts just the event subsystem, so queue tests need no display. SDL_Quit drops whatever is
// still queued, which keeps one test's events out of the next.
class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError(); }
  void TearDown() override { SDL_Quit(); }
};

// Zeroes the whole union first, so fields a test leaves alone compare as zero instead of stack
// garbage. The timestamp is in SDL2's milliseconds.
SDL2_Event sdl2_event(Uint32 type) {
  SDL2_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.common.timestamp = 1234;
  return e;
}

TEST(Sdl3Event, KeyFieldsTakeSdl3Names) {
  SDL2_Event e2 = sdl2_event(SDL_KEYDOWN);
  e2.key.state = SDL_PRESSED;
  e2.key.repeat = 1;
  e2.key.windowID = 7;
  e2.key.keysym.scancode = SDL_SCANCODE_K;
  e2.key.keysym.sym = SDLK_k;
  e2.key.keysym.mod = KMOD_LCTRL | KMOD_NUM;
  const SDL_Event e = sdl3::from_sdl2(e2);
  EXPECT_EQ(e.type, SDL_EVENT_KEY_DOWN);
  // SDL3 counts nanoseconds: 1234 ms becomes 1,234,000,000, which still fits 32 bits, so the
  // unsigned product does not wrap. The trip back divides down to 1234 again.
  EXPECT_EQ(e.common.timestamp, 1234u * 1000000u);
  EXPECT_EQ(e.key.windowID, 7u);
  EXPECT_EQ(e.key.scancode, SDL_SCANCODE_K);
  EXPECT_EQ(e.key.key, SDLK_k);
  EXPECT_EQ(e.key.mod, SDL_KMOD_LCTRL | SDL_KMOD_NUM);
  EXPECT_TRUE(e.key.down);
  EXPECT_TRUE(e.key.repeat);

  const SDL2_Event back = sdl3::to_sdl2(e);
  EXPECT_EQ(back.type, Uint32(SDL_KEYDOWN));
  EXPECT_EQ(back.key.keysym.scancode, SDL_SCANCODE_K);
  EXPECT_EQ(back.key.keysym.sym, SDLK_k);
  EXPECT_EQ(back.key.keysym.mod, KMOD_LCTRL | KMOD_NUM);
  EXPECT_EQ(back.key.repeat, 1);
  EXPECT_EQ(back.common.timestamp, 1234u);
}

TEST(Sdl3Event, WindowSubEventsBecomeTopLevelTypes) {
  struct Case {
    Uint8 sdl2;
    // Expected top-level type. SDL_WINDOWEVENT itself stands for a sub-event that has no SDL3 type
    // and passes through unchanged, as TAKE_FOCUS does.
    Uint32 sdl3;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_EVENT_WINDOW_FOCUS_GAINED},
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_EVENT_WINDOW_FOCUS_LOST},
      {SDL_WINDOWEVENT_LEAVE, SDL_EVENT_WINDOW_MOUSE_LEAVE},
      {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED},
      {SDL_WINDOWEVENT_CLOSE, SDL_EVENT_WINDOW_CLOSE_REQUESTED},
      {SDL_WINDOWEVENT_TAKE_FOCUS, Uint32(SDL_WINDOWEVENT)},
  };
  for (const Case &c : cases) {
    SDL2_Event e2 = sdl2_event(SDL_WINDOWEVENT);
    e2.window.event = c.sdl2;
    e2.window.data1 = 640;
    e2.window.data2 = 480;
    const SDL_Event e = sdl3::from_sdl2(e2);
    // The cast prints the sub-event as a number; a Uint8 would be streamed as a character.
    EXPECT_EQ(e.type, c.sdl3) << int(c.sdl2);
    EXPECT_EQ(e.window.data1, 640);
    // An event that kept its SDL2 type was not translated, so there is no SDL3 form to convert
    // back.
    if (c.sdl3 != Uint32(SDL_WINDOWEVENT)) {
      const SDL2_Event back = sdl3::to_sdl2(e);
      EXPECT_EQ(back.type, Uint32(SDL_WINDOWEVENT));
      EXPECT_EQ(back.window.event, c.sdl2);
    }
  }
}

TEST(Sdl3Event, TextWheelAndButtonFields) {
  SDL2_Event t = sdl2_event(SDL_TEXTINPUT);
  std::strcpy(t.text.text, "?");
  EXPECT_STREQ(sdl3::from_sdl2(t).text.text, "?");

  SDL2_Event w = sdl2_event(SDL_MOUSEWHEEL);
  w.wheel.x = 0;
  w.wheel.y = 1;
  // SDL2 carries whole steps and precise values side by side. The precise ones must land in x and
  // y, while the whole step moves to integer_y: here y gives 1.5 and integer_y gives 1.
  w.wheel.preciseX = 0.25f;
  w.wheel.preciseY = 1.5f;
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  w.wheel.mouseX = 10;
  const SDL_Event we = sdl3::from_sdl2(w);
  EXPECT_FLOAT_EQ(we.wheel.x, 0.25f);
  EXPECT_FLOAT_EQ(we.wheel.y, 1.5f);
  EXPECT_EQ(we.wheel.integer_y, 1);
  EXPECT_EQ(we.wheel.direction, Uint32(SDL_MOUSEWHEEL_FLIPPED));
  EXPECT_FLOAT_EQ(we.wheel.mouse_x, 10.f);

  SDL2_Event b = sdl2_event(SDL_MOUSEBUTTONDOWN);
  b.button.button = SDL_BUTTON_RIGHT;
  b.button.state = SDL_PRESSED;
  b.button.x = 12;
  b.button.y = -3;
  const SDL_Event be = sdl3::from_sdl2(b);
  // The literal pins the numeric event value, which SDL2 and SDL3 share for a button press.
  EXPECT_EQ(be.type, 0x401u);
  EXPECT_EQ(be.button.button, 3);
  EXPECT_TRUE(be.button.down);
  EXPECT_FLOAT_EQ(be.button.y, -3.f);
}

TEST_F(SdlEvents, UserEventRoundTripsThroughTheQueue) {
  const Uint32 type = SDL_RegisterEvents(1);
  ASSERT_NE(type, 0u);
  int payload = 0;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.user.code = 1;
  // The queue carries the bare pointer, so the test compares addresses and payload has to outlive
  // the poll.
  e.user.data1 = &payload;
  ASSERT_TRUE(SDL_PushEvent(&e));

  SDL_Event got;
  ASSERT_TRUE(SDL_PollEvent(&got));
  EXPECT_EQ(got.type, type);
  EXPECT_EQ(got.user.code, 1);
  EXPECT_EQ(got.user.data1, &payload);
  // One event went in and one came out, so the queue must now be empty. The wait also has to
  // accept a null event and report a timeout as false.
  EXPECT_FALSE(SDL_PollEvent(&got));
  EXPECT_FALSE(SDL_WaitEventTimeout(nullptr, 1));
}

TEST_F(SdlEvents, QueuedWindowAndDropEventsArriveInSdl3Form) {
  SDL2_Event focus = sdl2_event(SDL_WINDOWEVENT);
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  // Pushed in SDL2 form, so conversion has to happen on the way out of the queue. SDL2 returns 1
  // for a queued event and 0 for a filtered one, hence the comparison with 1.
  ASSERT_EQ(::SDL_PushEvent(&focus), 1);
  SDL_SetEventEnabled(SDL_EVENT_DROP_FILE, true);
  SDL2_Event drop = sdl2_event(SDL_DROPFILE);
  // In SDL2 the receiver of a drop event frees its file string with SDL_free, so the path must
  // come from SDL's allocator and cannot be a literal.
  drop.drop.file = SDL_strdup("/photos/a.nef");
  ASSERT_EQ(::SDL_PushEvent(&drop), 1);

  SDL_Event e;
  // Events leave in the order they were pushed, focus before drop. The 1000 ms is a ceiling, since
  // the first event is already waiting.
  ASSERT_TRUE(SDL_WaitEventTimeout(&e, 1000));
  EXPECT_EQ(e.type, SDL_EVENT_WINDOW_FOCUS_GAINED);
  ASSERT_TRUE(SDL_PollEvent(&e));
  EXPECT_EQ(e.type, SDL_EVENT_DROP_FILE);
  EXPECT_STREQ(e.drop.data, "/photos/a.nef");
  // SDL2's drop event has no source application, so the SDL3 field must be null rather than left
  // unset.
  EXPECT_EQ(e.drop.source, nullptr);
}

TEST_F(SdlEvents, QuitPushedInSdl3FormIsPolled) {
  SDL_Event quit;
  std::memset(&quit, 0, sizeof quit);
  quit.type = SDL_EVENT_QUIT;
  // The push has to be asserted: SDL_WaitEvent below has no timeout and would hang on an empty
  // queue.
  ASSERT_TRUE(SDL_PushEvent(&quit));
  SDL_Event e;
  ASSERT_TRUE(SDL_WaitEvent(&e));
  EXPECT_EQ(e.type, SDL_EVENT_QUIT);
}

TEST(Sdl3Keyboard, NamesAndModifierBitsMatchSdl2) {
  // The key map comes with the video subsystem.
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy"));
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  // Each mask joins the left and right bits of its key, for example 0x40 | 0x80 = 0xC0 for Ctrl.
  EXPECT_EQ(SDL_KMOD_SHIFT, 0x3);
  EXPECT_EQ(SDL_KMOD_CTRL, 0xC0);
  EXPECT_EQ(SDL_KMOD_ALT, 0x300);
  EXPECT_EQ(SDL_KMOD_GUI, 0xC00);
  EXPECT_EQ(SDL_SCANCODE_COUNT, 512);
  EXPECT_STREQ(SDL_GetKeyName(SDLK_HOME), "Home");
  EXPECT_EQ(SDL_GetKeyFromScancode(SDL_SCANCODE_A, SDL_KMOD_NONE, false), SDLK_a);
  SDL_Quit();
}

TEST(Sdl3Hints, Sdl3HintNamesReachSdl2) {
  EXPECT_TRUE(SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy"));
  // Reading through the SDL2 name shows that both names reach the same hint.
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEODRIVER), "dummy");
  EXPECT_TRUE(SDL_SetHint(SDL_HINT_KEYCODE_OPTIONS, "none"));
}

TEST(Sdl3Metadata, TableKeepsPropertiesAndNameSetsTheAppNameHint) {
  // Holds while nothing earlier in the process has set the URL; an unset property reads as null.
  EXPECT_EQ(SDL_GetAppMetadataProperty(SDL_PROP_APP_METADATA_URL_STRING), nullptr);
  ASSERT_TRUE(SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_NAME_STRING, "Pelmora"));
  ASSERT_TRUE(SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_IDENTIFIER_STRING, "com.qor.pelmora"));
  EXPECT_STREQ(SDL_GetAppMetadataProperty(SDL_PROP_APP_METADATA_NAME_STRING), "Pelmora");
  EXPECT_STREQ(SDL_GetAppMetadataProperty("SDL.app.metadata.identifier"), "com.qor.pelmora");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_APP_NAME), "Pelmora");
  // A null value removes the property, whereas a null name is refused with false.
  ASSERT_TRUE(SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_IDENTIFIER_STRING, nullptr));
  EXPECT_EQ(SDL_GetAppMetadataProperty(SDL_PROP_APP_METADATA_IDENTIFIER_STRING), nullptr);
  EXPECT_FALSE(SDL_SetAppMetadataProperty(nullptr, "x"));
}

TEST(Sdl3Init, ResultsMeanSuccessAsInSdl3) {
  // SDL2 returns 0 for success, which would read as false if it were passed on unconverted.
  EXPECT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  EXPECT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  SDL_Quit();
}

TEST(Sdl3Io, FileStreamWritesAndReadsBack) {
  // The process id keeps test processes running at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("pm_sdl3_io_" + std::to_string(getpid()));
  SDL_IOStream *out = SDL_IOFromFile(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << SDL_GetError();
  EXPECT_EQ(SDL_WriteIO(out, "abcdef", 6), 6u);
  EXPECT_TRUE(SDL_CloseIO(out));

  SDL_IOStream *in = SDL_IOFromFile(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(SDL_GetIOSize(in), 6);
  char buf[8] = {};
  // Asks for 8 bytes and gets the 6 in the file. The two untouched zero bytes of buf then
  // terminate the string for the comparison below.
  EXPECT_EQ(SDL_ReadIO(in, buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_TRUE(SDL_CloseIO(in));
  std::filesystem::remove(path);

  EXPECT_EQ(SDL_IOFromFile("/nonexistent/pm/gamecontrollerdb.txt", "rb"), nullptr);
  EXPECT_STRNE(SDL_GetError(), "");
}

TEST(Sdl3Gamepad, MappingDatabaseLoadsFromAStream) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) << SDL_GetError();
  const char db[] =
      "# comment\n"
      "03000000aaaa0000bbbb000001000000,Test Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n";
  // Leaves out the terminating NUL, which is not part of the mapping text.
  SDL_IOStream *io = SDL_IOFromConstMem(db, sizeof db - 1);
  ASSERT_NE(io, nullptr);
  // The comment line does not count, so one mapping is added. Passing false leaves the stream
  // open, and the test closes it itself.
  EXPECT_EQ(SDL_AddGamepadMappingsFromIO(io, false), 1);
  EXPECT_TRUE(SDL_CloseIO(io));
  EXPECT_EQ(SDL_OpenGamepad(12345), nullptr);
  SDL_Quit();
}

TEST(Sdl3Library, LoadsAndResolvesAFunction) {
  SDL_SharedObject *lib = SDL_LoadObject("libm.so.6");
  ASSERT_NE(lib, nullptr) << SDL_GetError();
  // Nothing checks the cast, so the signature must match cos exactly. The pointer is valid until
  // the library is unloaded.
  auto fn = reinterpret_cast<double (*)(double)>(SDL_LoadFunction(lib, "cos"));
  ASSERT_NE(fn, nullptr);
  EXPECT_DOUBLE_EQ(fn(0.0), 1.0);
  EXPECT_EQ(SDL_LoadFunction(lib, "no_such_function_pm"), nullptr);
  SDL_UnloadObject(lib);
  EXPECT_EQ(SDL_LoadObject("libno_such_library_pm.so"), nullptr);
}

TEST(Sdl3Time, TicksShareTheEventClock) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  // Milliseconds must be read first. With the order reversed, ns could be 4,999,900 just before ms
  // becomes 5, and the comparison with 5,000,000 would fail.
  const Uint64 ms = SDL_GetTicks();
  const Uint64 ns = SDL_GetTicksNS();
  EXPECT_GE(ns, ms * 1000000u);
  EXPECT_GT(SDL_GetPerformanceFrequency(), 0u);
  // SDL3 packs a version as major * 1,000,000 + minor * 1,000 + patch, so major 2 with minor 26
  // gives 2026000.
  EXPECT_GE(SDL_GetVersion(), 2026000);
  SDL_Quit();
}

TEST(Sdl3UserFolder, ReadsXdgUserDirs) {
  const auto root = std::filesystem::temp_directory_path() / ("pm_sdl3_home_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "config");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first lookup reads it.
  std::ofstream(root / "config" / "user-dirs.dirs")
      << "# written by a test\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n";
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  EXPECT_EQ(std::string(SDL_GetUserFolder(SDL_FOLDER_HOME)), root.string() + "/");
  // $HOME is expanded and a trailing slash added. Bilder is never created, so the lookup must not
  // require the folder to exist.
  EXPECT_EQ(std::string(SDL_GetUserFolder(SDL_FOLDER_PICTURES)), root.string() + "/Bilder/");
  EXPECT_STREQ(SDL_GetUserFolder(SDL_FOLDER_DOWNLOADS), "/data/dl/");
  // Desktop is absent from the file and COUNT is outside the folder range; both give null rather
  // than a guessed path.
  EXPECT_EQ(SDL_GetUserFolder(SDL_FOLDER_DESKTOP), nullptr);
  EXPECT_EQ(SDL_GetUserFolder(SDL_FOLDER_COUNT), nullptr);
  std::filesystem::remove_all(root);
}

TEST(Sdl3Window, CreatesAHighDensityWindowOnTheDummyDriver) {
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy"));
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Window *w = SDL_CreateWindow("Pelmora", 1200, 800, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 1200);
  EXPECT_EQ(height, 800);
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIGH_PIXEL_DENSITY);
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
  // Starting at -1 makes the check below prove that the call wrote a position. The null variant
  // must return the same button mask.
  float mx = -1, my = -1;
  EXPECT_EQ(SDL_GetMouseState(&mx, &my), SDL_GetMouseState(nullptr, nullptr));
  EXPECT_GE(mx, 0.f);
  EXPECT_TRUE(SDL_StartTextInput(w));
  EXPECT_TRUE(SDL_StopTextInput(w));
  SDL_DestroyWindow(w);
  SDL_Quit();
}

TEST(Sdl3Window, GlCoreContextHeadlessOnTheOffscreenDriver) {
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen"));
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
  // Attributes have to be set before the window is created, because SDL chooses the window's GL
  // configuration from them.
  EXPECT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4));
  EXPECT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5));
  EXPECT_TRUE(SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE));
  SDL_Window *w = SDL_CreateWindow("Pelmora", 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIGH_PIXEL_DENSITY);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  SDL_GLContext context = SDL_GL_CreateContext(w);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  EXPECT_TRUE(SDL_GL_MakeCurrent(w, context));
  using GetString = const unsigned char *(*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  ASSERT_NE(get_string, nullptr);
  // Copied into a string because the text belongs to the driver. The check below relies on the
  // driver naming the profile in it.
  const std::string version = reinterpret_cast<const char *>(get_string(0x1F02 /* GL_VERSION */));
  EXPECT_NE(version.find("Core Profile"), std::string::npos) << version;
  EXPECT_TRUE(SDL_GL_DestroyContext(context));
  SDL_DestroyWindow(w);
  SDL_Quit();
}

TEST(Sdl3Surface, WrapsPixelsWithoutCopying) {
  Uint32 pixels[2 * 3] = {0xff0000ffu};
  // The pitch is in bytes: 2 pixels of 4 bytes make 8. The surface points at the caller's array,
  // which must outlive it and is not freed with it.
  SDL_Surface *s = SDL_CreateSurfaceFrom(2, 3, SDL_PIXELFORMAT_ABGR8888, pixels, 2 * 4);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  EXPECT_EQ(s->pixels, pixels);
  EXPECT_EQ(s->w, 2);
  EXPECT_EQ(s->h, 3);
  EXPECT_EQ(s->pitch, 8);
  // The surface keeps SDL2's layout, where format is a structure holding the pixel format value.
  EXPECT_EQ(s->format->format, Uint32(SDL_PIXELFORMAT_ABGR8888));
  SDL_DestroySurface(s);
}

}  // namespace
