/*
 * Offers SDL3-style calls on top of SDL2: arguments are converted on the way in, and SDL2's
 * zero-for-success results become true on the way out. Events go through from_sdl2 when polled or
 * awaited and through to_sdl2 when pushed, and both directions share one table of window events.
 * Many functions overload an SDL2 function of the same name, so argument types decide which one is
 * called. Application metadata and the user folder cache are each guarded by their own mutex. The
 * text of a drop event lives in per-thread storage and must be used before that thread fetches
 * another drop event with text.
 */
#define PM_SDL3_IMPLEMENTATION
#include "platform/sdl/sdl3.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

// SDL2 has one window event type with a sub-event byte, while SDL3 gives each its own type; a row
// pairs the two.
struct WindowEventName {
  Uint8 sdl2;
  Uint32 sdl3;
};

// Searched by sdl2 in one direction and by sdl3 in the other, so neither value may repeat. The
// array size must equal the number of rows: a spare row would be all zeros and match sub-event 0.
constexpr std::array<WindowEventName, 17> kWindowEvents{{
    {SDL_WINDOWEVENT_SHOWN, SDL_EVENT_WINDOW_SHOWN},
    {SDL_WINDOWEVENT_HIDDEN, SDL_EVENT_WINDOW_HIDDEN},
    {SDL_WINDOWEVENT_EXPOSED, SDL_EVENT_WINDOW_EXPOSED},
    {SDL_WINDOWEVENT_MOVED, SDL_EVENT_WINDOW_MOVED},
    {SDL_WINDOWEVENT_RESIZED, SDL_EVENT_WINDOW_RESIZED},
    {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED},
    {SDL_WINDOWEVENT_MINIMIZED, SDL_EVENT_WINDOW_MINIMIZED},
    {SDL_WINDOWEVENT_MAXIMIZED, SDL_EVENT_WINDOW_MAXIMIZED},
    {SDL_WINDOWEVENT_RESTORED, SDL_EVENT_WINDOW_RESTORED},
    {SDL_WINDOWEVENT_ENTER, SDL_EVENT_WINDOW_MOUSE_ENTER},
    {SDL_WINDOWEVENT_LEAVE, SDL_EVENT_WINDOW_MOUSE_LEAVE},
    {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_EVENT_WINDOW_FOCUS_GAINED},
    {SDL_WINDOWEVENT_FOCUS_LOST, SDL_EVENT_WINDOW_FOCUS_LOST},
    {SDL_WINDOWEVENT_CLOSE, SDL_EVENT_WINDOW_CLOSE_REQUESTED},
    {SDL_WINDOWEVENT_HIT_TEST, SDL_EVENT_WINDOW_HIT_TEST},
    {SDL_WINDOWEVENT_ICCPROF_CHANGED, SDL_EVENT_WINDOW_ICCPROF_CHANGED},
    {SDL_WINDOWEVENT_DISPLAY_CHANGED, SDL_EVENT_WINDOW_DISPLAY_CHANGED},
}};  // SDL3 has no take-focus event; it stays a plain SDL_WINDOWEVENT.

// Cuts the text to N - 1 bytes and always terminates it; a null source gives an empty string. The
// array reference lets the compiler supply N, so the size cannot disagree with the buffer.
template <size_t N>
void copy_text(char (&dst)[N], const char *src) {
  const size_t n = src ? std::min(std::strlen(src), N - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// One string per thread, so threads that fetch events do not overwrite each other's text.
std::string &drop_text_storage() {
  thread_local std::string text;
  return text;
}

// A drop event's text is SDL2's to free; the SDL3 form points at a copy.
SDL_Event convert_owned(SDL2_Event &e2) {
  // Conversion comes first, because it may read text that is freed below.
  SDL_Event e = sdl3::from_sdl2(e2);
  if (e2.type >= SDL_DROPFILE && e2.type <= SDL_DROPCOMPLETE && e2.drop.file) {
    // The order matters: copy, free, then repoint, as from_sdl2 left e.drop.data on the buffer
    // being freed.
    drop_text_storage() = e2.drop.file;
    SDL_free(e2.drop.file);
    e.drop.data = drop_text_storage().c_str();
  }
  // So is the text of a long IME composition; from_sdl2 has copied it.
  if (e2.type == SDL_TEXTEDITING_EXT) SDL_free(e2.editExt.text);
  return e;
}

std::mutex g_metadata_mutex;
// Map entries do not move when others are added, so a pointer handed out for one name lasts until
// that name is set again or erased.
std::map<std::string, std::string> g_metadata;

// A non-empty HOME wins over the password database; if neither gives a folder the result is empty,
// which callers treat as unknown.
std::string home_folder() {
  if (const char *home = std::getenv("HOME"); home && *home) return home;
  if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// One value of $XDG_CONFIG_HOME/user-dirs.dirs, e.g. XDG_PICTURES_DIR="$HOME/Pictures".
std::string xdg_user_dir(const std::string &home, const char *key) {
  std::string config;
  if (const char *c = std::getenv("XDG_CONFIG_HOME"); c && *c)
    config = c;
  else
    config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  // With the equals sign included, a key that merely begins with the same letters does not match.
  const std::string prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    // The key must start the line, so commented and indented lines are skipped. The first match
    // decides the result.
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // "$HOME" is five characters, so with home /home/u the value $HOME/Pictures becomes
    // /home/u/Pictures. Other values must be absolute paths; a relative or empty one counts as not
    // set.
    if (value.rfind("$HOME", 0) == 0)
      value = home + value.substr(5);
    else if (value.empty() || value.front() != '/')
      return {};
    return value;
  }
  return {};
}

}  // namespace

// ---- Events -----------------------------------------------------------------------------

SDL_Event sdl3::from_sdl2(const SDL2_Event &e2) {
  SDL_Event e;
  // Fields that no case below fills are therefore zero rather than leftover stack data.
  std::memset(&e, 0, sizeof e);
  e.type = e2.type;
  // Milliseconds become nanoseconds. The value is widened first, since 5000 ms is already
  // 5,000,000,000, more than 32 bits hold.
  e.common.timestamp = Uint64(e2.common.timestamp) * 1000000u;
  switch (e2.type) {
    case SDL_WINDOWEVENT: {
      const auto *it = std::find_if(kWindowEvents.begin(), kWindowEvents.end(),
                                    [&](const WindowEventName &n) { return n.sdl2 == e2.window.event; });
      // A sub-event missing from the table keeps the general window type, so it is still
      // delivered.
      e.type = it != kWindowEvents.end() ? it->sdl3 : Uint32(SDL_WINDOWEVENT);
      e.window.windowID = e2.window.windowID;
      e.window.data1 = e2.window.data1;
      e.window.data2 = e2.window.data2;
      // If the id no longer names a window, data1 and data2 keep the size that SDL2 sent.
      if (e2.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // SDL3 reports this one in pixels.
        if (SDL_Window *w = SDL_GetWindowFromID(e2.window.windowID))
          SDL_GetWindowSizeInPixels(w, &e.window.data1, &e.window.data2);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.key.windowID = e2.key.windowID;
      e.key.scancode = e2.key.keysym.scancode;
      e.key.key = e2.key.keysym.sym;
      e.key.mod = e2.key.keysym.mod;
      e.key.down = e2.key.state == SDL_PRESSED;
      e.key.repeat = e2.key.repeat != 0;
      break;
    case SDL_TEXTINPUT:
      e.text.windowID = e2.text.windowID;
      copy_text(e.text.text, e2.text.text);
      break;
    case SDL_TEXTEDITING:
      e.edit.windowID = e2.edit.windowID;
      copy_text(e.edit.text, e2.edit.text);
      e.edit.start = e2.edit.start;
      e.edit.length = e2.edit.length;
      break;
    // Long compositions are folded into the ordinary editing event, so the rest of the program
    // handles one type. The text is cut to the event's own buffer, while start and length are
    // passed on unchanged.
    case SDL_TEXTEDITING_EXT:
      e.type = SDL_EVENT_TEXT_EDITING;
      e.edit.windowID = e2.editExt.windowID;
      copy_text(e.edit.text, e2.editExt.text);
      e.edit.start = e2.editExt.start;
      e.edit.length = e2.editExt.length;
      break;
    case SDL_MOUSEMOTION:
      e.motion.windowID = e2.motion.windowID;
      e.motion.which = e2.motion.which;
      e.motion.state = e2.motion.state;
      e.motion.x = float(e2.motion.x);
      e.motion.y = float(e2.motion.y);
      e.motion.xrel = float(e2.motion.xrel);
      e.motion.yrel = float(e2.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.button.windowID = e2.button.windowID;
      e.button.which = e2.button.which;
      e.button.button = e2.button.button;
      e.button.down = e2.button.state == SDL_PRESSED;
      e.button.clicks = e2.button.clicks;
      e.button.x = float(e2.button.x);
      e.button.y = float(e2.button.y);
      break;
    case SDL_MOUSEWHEEL:
      e.wheel.windowID = e2.wheel.windowID;
      e.wheel.which = e2.wheel.which;
      // The precise values keep fractions of a wheel step; the whole steps go separately into
      // integer_x and integer_y.
      e.wheel.x = e2.wheel.preciseX;
      e.wheel.y = e2.wheel.preciseY;
      e.wheel.direction = SDL_MouseWheelDirection(e2.wheel.direction);
      e.wheel.mouse_x = float(e2.wheel.mouseX);
      e.wheel.mouse_y = float(e2.wheel.mouseY);
      e.wheel.integer_x = e2.wheel.x;
      e.wheel.integer_y = e2.wheel.y;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // SDL2 names the device by index here, SDL3 by instance id.
      e.gdevice.which = SDL_JoystickGetDeviceInstanceID(e2.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
      e.gdevice.which = e2.cdevice.which;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      e.gbutton.which = e2.cbutton.which;
      e.gbutton.button = e2.cbutton.button;
      e.gbutton.down = e2.cbutton.state == SDL_PRESSED;
      break;
    case SDL_CONTROLLERAXISMOTION:
      e.gaxis.which = e2.caxis.which;
      e.gaxis.axis = e2.caxis.axis;
      e.gaxis.value = e2.caxis.value;
      break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
      e.drop.windowID = e2.drop.windowID;
      // This is still SDL2's pointer, not a copy. convert_owned replaces it, while a direct caller
      // of from_sdl2 must keep the SDL2 event's text alive.
      e.drop.data = e2.drop.file;
      break;
    default:
      // data1 and data2 pass through as bare pointers, so whoever pushed the event still decides
      // who frees them.
      if (e2.type >= SDL_USEREVENT && e2.type < SDL_LASTEVENT) {
        e.user.windowID = e2.user.windowID;
        e.user.code = e2.user.code;
        e.user.data1 = e2.user.data1;
        e.user.data2 = e2.user.data2;
      }
      break;
  }
  return e;
}

// The reverse of from_sdl2 for window, key, text input and user events. Other types carry over
// only their type and timestamp.
SDL2_Event sdl3::to_sdl2(const SDL_Event &e) {
  SDL2_Event e2;
  std::memset(&e2, 0, sizeof e2);
  e2.type = e.type;
  // Nanoseconds become whole milliseconds, rounded down: 1,999,999 gives 1.
  e2.common.timestamp = Uint32(e.common.timestamp / 1000000u);
  // Window events are looked up before the switch because their many SDL3 types all become one
  // SDL2 type.
  const auto *win = std::find_if(kWindowEvents.begin(), kWindowEvents.end(),
                                 [&](const WindowEventName &n) { return n.sdl3 == e.type; });
  if (win != kWindowEvents.end()) {
    e2.type = SDL_WINDOWEVENT;
    e2.window.event = win->sdl2;
    e2.window.windowID = e.window.windowID;
    e2.window.data1 = e.window.data1;
    e2.window.data2 = e.window.data2;
    return e2;
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e2.key.windowID = e.key.windowID;
      e2.key.state = e.key.down ? SDL_PRESSED : SDL_RELEASED;
      e2.key.repeat = e.key.repeat ? 1 : 0;
      e2.key.keysym.scancode = e.key.scancode;
      e2.key.keysym.sym = e.key.key;
      e2.key.keysym.mod = e.key.mod;
      break;
    case SDL_TEXTINPUT:
      e2.text.windowID = e.text.windowID;
      copy_text(e2.text.text, e.text.text);
      break;
    default:
      if (e.type >= SDL_USEREVENT && e.type < SDL_LASTEVENT) {
        e2.user.windowID = e.user.windowID;
        e2.user.code = e.user.code;
        e2.user.data1 = e.user.data1;
        e2.user.data2 = e.user.data2;
      }
      break;
  }
  return e2;
}

bool SDL_PollEvent(SDL_Event *event) {
  SDL2_Event e2;
  // The SDL2_Event pointer selects SDL2's own function; an SDL_Event pointer would call this
  // overload again.
  if (!::SDL_PollEvent(&e2)) return false;
  *event = convert_owned(e2);
  return true;
}

// A plain nullptr would fit both pointer overloads, so it gets its own. SDL2 then only reports
// whether an event is waiting and leaves it in the queue.
bool SDL_PollEvent(std::nullptr_t) { return ::SDL_PollEvent(static_cast<SDL2_Event *>(nullptr)) != 0; }

bool SDL_WaitEvent(SDL_Event *event) {
  SDL2_Event e2;
  if (!::SDL_WaitEvent(&e2)) return false;
  *event = convert_owned(e2);
  return true;
}

// Waits until an event is there but does not remove it.
bool SDL_WaitEvent(std::nullptr_t) { return ::SDL_WaitEvent(static_cast<SDL2_Event *>(nullptr)) != 0; }

bool SDL_WaitEventTimeout(SDL_Event *event, Sint32 timeout_ms) {
  SDL2_Event e2;
  // False covers both a timeout and an error, and *event is then left untouched.
  if (!::SDL_WaitEventTimeout(&e2, timeout_ms)) return false;
  *event = convert_owned(e2);
  return true;
}

bool SDL_WaitEventTimeout(std::nullptr_t, Sint32 timeout_ms) {
  return ::SDL_WaitEventTimeout(static_cast<SDL2_Event *>(nullptr), timeout_ms) != 0;
}

bool SDL_PushEvent(SDL_Event *event) {
  SDL2_Event e2 = sdl3::to_sdl2(*event);
  // SDL2 returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
  // error, so only 1 counts as success. SDL2 copies the event, so the local e2 may go out of
  // scope.
  return ::SDL_PushEvent(&e2) == 1;
}

void SDL_SetEventEnabled(Uint32 type, bool enabled) { SDL_EventState(type, enabled ? SDL_ENABLE : SDL_DISABLE); }

// ---- Keyboard ---------------------------------------------------------------------------

SDL_Keycode SDL_GetKeyFromScancode(SDL_Scancode scancode, Uint16, bool) { return SDL_GetKeyFromScancode(scancode); }

// Text input in SDL2 is not tied to a window, so the argument is ignored. The SDL2 call returns
// nothing, hence the fixed true.
bool SDL_StartTextInput(SDL_Window *) {
  SDL_StartTextInput();
  return true;
}

bool SDL_StopTextInput(SDL_Window *) {
  SDL_StopTextInput();
  return true;
}

// ---- Window, surfaces, mouse ------------------------------------------------------------

SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags64 flags) {
  // SDL3 takes no position, so the window is centred. SDL2 accepts 32 bits of flags, and any
  // higher bits are dropped.
  return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, Uint32(flags));
}

bool SDL_SetWindowFullscreen(SDL_Window *window, bool fullscreen) {
  // The desktop variant covers the screen without changing the display mode. Both branches are
  // Uint32, which selects SDL2's overload; a bool would call this function again.
  return SDL_SetWindowFullscreen(window, fullscreen ? Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u) == 0;
}

SDL_Surface *SDL_CreateSurfaceFrom(int width, int height, Uint32 format, void *pixels, int pitch) {
  // The surface uses the caller's pixels without copying them, so they must outlive it.
  return SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, SDL_BITSPERPIXEL(format), pitch, format);
}

// Relative mode is global in SDL2, so it applies whichever window is passed.
bool SDL_SetWindowRelativeMouseMode(SDL_Window *, bool enabled) {
  return SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE) == 0;
}

bool SDL_GetWindowRelativeMouseMode(SDL_Window *) { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

void SDL_WarpMouseInWindow(SDL_Window *window, float x, float y) {
  // The int arguments select SDL2's overload and drop the fraction: 10.7 becomes 10.
  SDL_WarpMouseInWindow(window, int(x), int(y));
}

bool SDL_CaptureMouse(bool enabled) { return SDL_CaptureMouse(enabled ? SDL_TRUE : SDL_FALSE) == 0; }

Uint32 SDL_GetMouseState(float *x, float *y) {
  // SDL2 writes integers, so locals take the values first; either output pointer may be null.
  int ix = 0, iy = 0;
  const Uint32 buttons = SDL_GetMouseState(&ix, &iy);
  if (x) *x = float(ix);
  if (y) *y = float(iy);
  return buttons;
}

// Looks a folder up once and then answers from the cache. An entry is written only once, so the
// returned pointer stays valid after the lock is released.
const char *SDL_GetUserFolder(SDL_Folder folder) {
  // Indexed by SDL_Folder, so the order must follow that enum. A null key means that
  // user-dirs.dirs has no entry for the folder; home is handled separately below.
  static constexpr const char *kKeys[SDL_FOLDER_COUNT] = {
      nullptr,           "XDG_DESKTOP_DIR",  "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR",
      "XDG_MUSIC_DIR",   "XDG_PICTURES_DIR", "XDG_PUBLICSHARE_DIR", nullptr,
      nullptr,           "XDG_TEMPLATES_DIR", "XDG_VIDEOS_DIR"};
  static std::mutex mutex;
  static std::array<std::string, SDL_FOLDER_COUNT> cache;
  static std::array<bool, SDL_FOLDER_COUNT> known{};
  if (folder < 0 || folder >= SDL_FOLDER_COUNT) {
    SDL_SetError("Invalid folder");
    return nullptr;
  }
  std::lock_guard lock(mutex);
  if (!known[folder]) {
    const std::string home = home_folder();
    std::string path;
    if (folder == SDL_FOLDER_HOME)
      path = home;
    else if (kKeys[folder] && !home.empty())
      path = xdg_user_dir(home, kKeys[folder]);
    // Results end in a slash, so callers can append a file name directly.
    if (!path.empty() && path.back() != '/') path += '/';
    cache[folder] = path;
    // A failed lookup is remembered too, as an empty path, so a later change to the environment or
    // the file has no effect in this run.
    known[folder] = true;
  }
  if (cache[folder].empty()) {
    SDL_SetError("No such folder");
    return nullptr;
  }
  return cache[folder].c_str();
}

// ---- Gamepads ---------------------------------------------------------------------------

SDL_Gamepad *SDL_OpenGamepad(SDL_JoystickID instance_id) {
  // SDL2 opens a pad by device index, which can change as devices come and go, so the index is
  // looked up anew from the stable instance id.
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) return SDL_GameControllerOpen(i);
  SDL_SetError("No gamepad with instance id %d", int(instance_id));
  return nullptr;
}

// ---- Metadata ---------------------------------------------------------------------------

bool SDL_SetAppMetadataProperty(const char *name, const char *value) {
  // SDL_InvalidParamError sets the error text and returns -1, so the comparison yields false.
  if (!name || !*name) return SDL_InvalidParamError("name") == 0;
  std::lock_guard lock(g_metadata_mutex);
  if (value)
    g_metadata[name] = value;
  else
    g_metadata.erase(name);
  // The application name is also passed to SDL2 as a hint; other properties are kept only in the
  // map. A null value removes the entry.
  if (std::strcmp(name, SDL_PROP_APP_METADATA_NAME_STRING) == 0)
    ::SDL_SetHint(SDL_HINT_APP_NAME, value);
  return true;
}

const char *SDL_GetAppMetadataProperty(const char *name) {
  if (!name) return nullptr;
  std::lock_guard lock(g_metadata_mutex);
  auto it = g_metadata.find(name);
  // The pointer belongs to the map and stays good until this name is set again or erased.
  return it == g_metadata.end() ? nullptr : it->second.c_str();
}

// ---- Run-time libraries, version --------------------------------------------------------

SDL_FunctionPointer SDL_LoadFunction(SDL_SharedObject *handle, const char *name) {
  // The cast to void pointer selects SDL2's function; the typed handle would call this overload
  // again.
  return reinterpret_cast<SDL_FunctionPointer>(SDL_LoadFunction(static_cast<void *>(handle), name));
}

void SDL_UnloadObject(SDL_SharedObject *handle) { SDL_UnloadObject(static_cast<void *>(handle)); }

int SDL_GetVersion() {
  SDL_version v;
  SDL_GetVersion(&v);
  // Packs the running SDL2 library's version into one number: 1.2.3 would give 1002003.
  return v.major * 1000000 + v.minor * 1000 + v.patch;
}

// ---- Renamed calls ----------------------------------------------------------------------

namespace sdl3 {

// SDL2 returns 0 for success, so this and the similar wrappers below compare with 0 to give SDL3's
// true.
bool Init(SDL_InitFlags flags) { return ::SDL_Init(flags) == 0; }
bool InitSubSystem(SDL_InitFlags flags) { return ::SDL_InitSubSystem(flags) == 0; }

bool SetHint(const char *name, const char *value) {
  if (!name) return false;
  // The video driver hint has a different name in SDL2 and is translated. The keycode hint is
  // accepted without effect, and other names pass through unchanged.
  if (std::strcmp(name, SDL_HINT_VIDEO_DRIVER) == 0) return ::SDL_SetHint(SDL_HINT_VIDEODRIVER, value) == SDL_TRUE;
  if (std::strcmp(name, SDL_HINT_KEYCODE_OPTIONS) == 0) return true;
  return ::SDL_SetHint(name, value) == SDL_TRUE;
}

Uint32 RegisterEvents(int numevents) {
  const Uint32 type = ::SDL_RegisterEvents(numevents);
  // SDL2 reports that no event numbers are left as all ones; callers of this function test for 0
  // instead.
  return type == Uint32(-1) ? 0 : type;
}

bool ShowMessageBox(const SDL_MessageBoxData *data, int *buttonid) { return ::SDL_ShowMessageBox(data, buttonid) == 0; }

bool ShowSimpleMessageBox(Uint32 flags, const char *title, const char *message, SDL_Window *window) {
  return ::SDL_ShowSimpleMessageBox(flags, title, message, window) == 0;
}

bool GL_SetAttribute(SDL_GLattr attr, int value) { return ::SDL_GL_SetAttribute(attr, value) == 0; }
bool GL_MakeCurrent(SDL_Window *window, SDL_GLContext context) { return ::SDL_GL_MakeCurrent(window, context) == 0; }
bool GL_SetSwapInterval(int interval) { return ::SDL_GL_SetSwapInterval(interval) == 0; }
bool SetClipboardText(const char *text) { return ::SDL_SetClipboardText(text) == 0; }

// SDL2's handle is a plain void pointer; the typed one only wraps it, and SDL_LoadFunction and
// SDL_UnloadObject above cast it back.
SDL_SharedObject *LoadObject(const char *sofile) { return static_cast<SDL_SharedObject *>(::SDL_LoadObject(sofile)); }

}  // namespace sdl3
