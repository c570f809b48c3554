// Stands in for SDL3: the SDL3 names Pelmora uses, over SDL2 2.26.
//
// How the mapping works:
// - SDL2's event union and structs are renamed SDL2_Event, SDL2_KeyboardEvent, ... while its
//   headers are read; SDL_Event below is an SDL3-shaped union (SDL3 type numbers and field
//   names: key.scancode, key.key, key.mod, key.down, key.repeat, float mouse coordinates,
//   wheel.x/y, drop.data, gdevice.which, ..., timestamps in nanoseconds). SDL_PollEvent,
//   SDL_WaitEvent, SDL_WaitEventTimeout and SDL_PushEvent have overloads for it that convert
//   at the boundary.
// - SDL2's single window event becomes SDL3's top-level window event types.
// - Calls that keep their SDL2 name but change what the result means (0 = success became
//   true = success, -1 became 0, ...) are redirected by macro to the sdl3:: functions below.
// - Calls that SDL2 lacks are written here in the smallest equivalent form; each says so.
// What it does not support:
// - SDL3 calls and events not declared here (pens, cameras, dialogs, properties, ...).
// - Per-window relative mouse mode: SDL2's is global.
// - Key names under modifiers (the layout query ignores `modstate`), the system colour
//   scheme (always unknown), hints SDL2 lacks (accepted and ignored).
// Include this header instead of <SDL.h>, before any other SDL header.
#pragma once

#if defined(SDL_events_h_)
#error "include platform/sdl/sdl3.h before any SDL2 header"
#endif

// SDL2's event structs take SDL2_ names so that the SDL3 shapes below can have theirs.
#define SDL_Event SDL2_Event
#define SDL_CommonEvent SDL2_CommonEvent
#define SDL_QuitEvent SDL2_QuitEvent
#define SDL_WindowEvent SDL2_WindowEvent
#define SDL_KeyboardEvent SDL2_KeyboardEvent
#define SDL_TextEditingEvent SDL2_TextEditingEvent
#define SDL_TextInputEvent SDL2_TextInputEvent
#define SDL_MouseMotionEvent SDL2_MouseMotionEvent
#define SDL_MouseButtonEvent SDL2_MouseButtonEvent
#define SDL_MouseWheelEvent SDL2_MouseWheelEvent
#define SDL_DropEvent SDL2_DropEvent
#define SDL_UserEvent SDL2_UserEvent
#include <SDL.h>
#undef SDL_Event
#undef SDL_CommonEvent
#undef SDL_QuitEvent
#undef SDL_WindowEvent
#undef SDL_KeyboardEvent
#undef SDL_TextEditingEvent
#undef SDL_TextInputEvent
#undef SDL_MouseMotionEvent
#undef SDL_MouseButtonEvent
#undef SDL_MouseWheelEvent
#undef SDL_DropEvent
#undef SDL_UserEvent

#include <cstddef>

// ---- Init -------------------------------------------------------------------------------
using SDL_InitFlags = Uint32;
inline constexpr SDL_InitFlags SDL_INIT_GAMEPAD = SDL_INIT_GAMECONTROLLER;

// ---- Event types (same numbers as SDL2 except the window events) -----------------------
inline constexpr Uint32 SDL_EVENT_FIRST = 0;
inline constexpr Uint32 SDL_EVENT_QUIT = 0x100;
inline constexpr Uint32 SDL_EVENT_LOCALE_CHANGED = 0x107;
inline constexpr Uint32 SDL_EVENT_SYSTEM_THEME_CHANGED = 0x108;  // never delivered by SDL2
inline constexpr Uint32 SDL_EVENT_WINDOW_SHOWN = 0x202;
inline constexpr Uint32 SDL_EVENT_WINDOW_HIDDEN = 0x203;
inline constexpr Uint32 SDL_EVENT_WINDOW_EXPOSED = 0x204;
inline constexpr Uint32 SDL_EVENT_WINDOW_MOVED = 0x205;
inline constexpr Uint32 SDL_EVENT_WINDOW_RESIZED = 0x206;
inline constexpr Uint32 SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED = 0x207;
inline constexpr Uint32 SDL_EVENT_WINDOW_MINIMIZED = 0x209;
inline constexpr Uint32 SDL_EVENT_WINDOW_MAXIMIZED = 0x20A;
inline constexpr Uint32 SDL_EVENT_WINDOW_RESTORED = 0x20B;
inline constexpr Uint32 SDL_EVENT_WINDOW_MOUSE_ENTER = 0x20C;
inline constexpr Uint32 SDL_EVENT_WINDOW_MOUSE_LEAVE = 0x20D;
inline constexpr Uint32 SDL_EVENT_WINDOW_FOCUS_GAINED = 0x20E;
inline constexpr Uint32 SDL_EVENT_WINDOW_FOCUS_LOST = 0x20F;
inline constexpr Uint32 SDL_EVENT_WINDOW_CLOSE_REQUESTED = 0x210;
inline constexpr Uint32 SDL_EVENT_WINDOW_HIT_TEST = 0x211;
inline constexpr Uint32 SDL_EVENT_WINDOW_ICCPROF_CHANGED = 0x212;
inline constexpr Uint32 SDL_EVENT_WINDOW_DISPLAY_CHANGED = 0x213;
inline constexpr Uint32 SDL_EVENT_WINDOW_FIRST = SDL_EVENT_WINDOW_SHOWN;
inline constexpr Uint32 SDL_EVENT_WINDOW_LAST = SDL_EVENT_WINDOW_DISPLAY_CHANGED;
inline constexpr Uint32 SDL_EVENT_KEY_DOWN = SDL_KEYDOWN;
inline constexpr Uint32 SDL_EVENT_KEY_UP = SDL_KEYUP;
inline constexpr Uint32 SDL_EVENT_TEXT_EDITING = SDL_TEXTEDITING;
inline constexpr Uint32 SDL_EVENT_TEXT_INPUT = SDL_TEXTINPUT;
inline constexpr Uint32 SDL_EVENT_KEYMAP_CHANGED = SDL_KEYMAPCHANGED;
inline constexpr Uint32 SDL_EVENT_MOUSE_MOTION = SDL_MOUSEMOTION;
inline constexpr Uint32 SDL_EVENT_MOUSE_BUTTON_DOWN = SDL_MOUSEBUTTONDOWN;
inline constexpr Uint32 SDL_EVENT_MOUSE_BUTTON_UP = SDL_MOUSEBUTTONUP;
inline constexpr Uint32 SDL_EVENT_MOUSE_WHEEL = SDL_MOUSEWHEEL;
inline constexpr Uint32 SDL_EVENT_GAMEPAD_AXIS_MOTION = SDL_CONTROLLERAXISMOTION;
inline constexpr Uint32 SDL_EVENT_GAMEPAD_BUTTON_DOWN = SDL_CONTROLLERBUTTONDOWN;
inline constexpr Uint32 SDL_EVENT_GAMEPAD_BUTTON_UP = SDL_CONTROLLERBUTTONUP;
inline constexpr Uint32 SDL_EVENT_GAMEPAD_ADDED = SDL_CONTROLLERDEVICEADDED;
inline constexpr Uint32 SDL_EVENT_GAMEPAD_REMOVED = SDL_CONTROLLERDEVICEREMOVED;
inline constexpr Uint32 SDL_EVENT_GAMEPAD_REMAPPED = SDL_CONTROLLERDEVICEREMAPPED;
inline constexpr Uint32 SDL_EVENT_DROP_FILE = SDL_DROPFILE;
inline constexpr Uint32 SDL_EVENT_DROP_TEXT = SDL_DROPTEXT;
inline constexpr Uint32 SDL_EVENT_DROP_BEGIN = SDL_DROPBEGIN;
inline constexpr Uint32 SDL_EVENT_DROP_COMPLETE = SDL_DROPCOMPLETE;
inline constexpr Uint32 SDL_EVENT_USER = SDL_USEREVENT;
inline constexpr Uint32 SDL_EVENT_LAST = SDL_LASTEVENT;

// ---- The SDL3-shaped event -------------------------------------------------------------
using SDL_KeyboardID = Uint32;
using SDL_MouseID = Uint32;
using SDL_WindowID = Uint32;

struct SDL_CommonEvent { Uint32 type; Uint32 reserved; Uint64 timestamp; };
struct SDL_QuitEvent { Uint32 type; Uint32 reserved; Uint64 timestamp; };
struct SDL_WindowEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; Sint32 data1; Sint32 data2;
};
struct SDL_KeyboardEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; SDL_KeyboardID which;
  SDL_Scancode scancode; SDL_Keycode key; Uint16 mod; Uint16 raw;
  bool down; bool repeat;
};
// SDL3 points text at storage it owns; here the text lives in the event, so copies stay valid.
struct SDL_TextInputEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; char text[32];
};
struct SDL_TextEditingEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; char text[32]; Sint32 start; Sint32 length;
};
struct SDL_MouseMotionEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; SDL_MouseID which; Uint32 state;
  float x; float y; float xrel; float yrel;
};
struct SDL_MouseButtonEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; SDL_MouseID which;
  Uint8 button; bool down; Uint8 clicks; Uint8 padding;
  float x; float y;
};
struct SDL_MouseWheelEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; SDL_MouseID which;
  float x; float y; SDL_MouseWheelDirection direction;
  float mouse_x; float mouse_y; Sint32 integer_x; Sint32 integer_y;
};
struct SDL_GamepadDeviceEvent { Uint32 type; Uint32 reserved; Uint64 timestamp; SDL_JoystickID which; };
struct SDL_GamepadButtonEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_JoystickID which; Uint8 button; bool down;
};
struct SDL_GamepadAxisEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_JoystickID which; Uint8 axis; Sint16 value;
};
// `data` stays valid until the next drop event is converted on the same thread; SDL2 gives
// no source, so `source` is always null.
struct SDL_DropEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; float x; float y; const char *source; const char *data;
};
struct SDL_UserEvent {
  Uint32 type; Uint32 reserved; Uint64 timestamp;
  SDL_WindowID windowID; Sint32 code; void *data1; void *data2;
};

union SDL_Event {
  Uint32 type;
  SDL_CommonEvent common;
  SDL_QuitEvent quit;
  SDL_WindowEvent window;
  SDL_KeyboardEvent key;
  SDL_TextEditingEvent edit;
  SDL_TextInputEvent text;
  SDL_MouseMotionEvent motion;
  SDL_MouseButtonEvent button;
  SDL_MouseWheelEvent wheel;
  SDL_GamepadDeviceEvent gdevice;
  SDL_GamepadButtonEvent gbutton;
  SDL_GamepadAxisEvent gaxis;
  SDL_DropEvent drop;
  SDL_UserEvent user;
  Uint8 padding[128];
};
static_assert(sizeof(SDL_Event) == 128);

bool SDL_PollEvent(SDL_Event *event);
bool SDL_PollEvent(std::nullptr_t);
bool SDL_WaitEvent(SDL_Event *event);
bool SDL_WaitEvent(std::nullptr_t);
bool SDL_WaitEventTimeout(SDL_Event *event, Sint32 timeout_ms);
bool SDL_WaitEventTimeout(std::nullptr_t, Sint32 timeout_ms);
bool SDL_PushEvent(SDL_Event *event);
// SDL3 name of SDL_EventState(type, SDL_ENABLE/SDL_DISABLE).
void SDL_SetEventEnabled(Uint32 type, bool enabled);

// ---- Keyboard ---------------------------------------------------------------------------
inline constexpr Uint16 SDL_KMOD_NONE = KMOD_NONE;
inline constexpr Uint16 SDL_KMOD_LSHIFT = KMOD_LSHIFT;
inline constexpr Uint16 SDL_KMOD_RSHIFT = KMOD_RSHIFT;
inline constexpr Uint16 SDL_KMOD_LCTRL = KMOD_LCTRL;
inline constexpr Uint16 SDL_KMOD_RCTRL = KMOD_RCTRL;
inline constexpr Uint16 SDL_KMOD_LALT = KMOD_LALT;
inline constexpr Uint16 SDL_KMOD_RALT = KMOD_RALT;
inline constexpr Uint16 SDL_KMOD_LGUI = KMOD_LGUI;
inline constexpr Uint16 SDL_KMOD_RGUI = KMOD_RGUI;
inline constexpr Uint16 SDL_KMOD_NUM = KMOD_NUM;
inline constexpr Uint16 SDL_KMOD_CAPS = KMOD_CAPS;
inline constexpr Uint16 SDL_KMOD_MODE = KMOD_MODE;
inline constexpr Uint16 SDL_KMOD_SCROLL = KMOD_SCROLL;
inline constexpr Uint16 SDL_KMOD_SHIFT = KMOD_SHIFT;
inline constexpr Uint16 SDL_KMOD_CTRL = KMOD_CTRL;
inline constexpr Uint16 SDL_KMOD_ALT = KMOD_ALT;
inline constexpr Uint16 SDL_KMOD_GUI = KMOD_GUI;
inline constexpr int SDL_SCANCODE_COUNT = SDL_NUM_SCANCODES;

// SDL2 has no layout query with modifiers: `modstate` and `key_event` are ignored.
SDL_Keycode SDL_GetKeyFromScancode(SDL_Scancode scancode, Uint16 modstate, bool key_event);
bool SDL_StartTextInput(SDL_Window *window);
bool SDL_StopTextInput(SDL_Window *window);

// ---- Window, surfaces, cursors, mouse ---------------------------------------------------
using SDL_WindowFlags64 = Uint64;
inline constexpr Uint32 SDL_WINDOW_HIGH_PIXEL_DENSITY = SDL_WINDOW_ALLOW_HIGHDPI;

// SDL3 form: centred, visible unless SDL_WINDOW_HIDDEN.
SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags64 flags);
// true = desktop-sized full screen, the SDL3 default mode.
bool SDL_SetWindowFullscreen(SDL_Window *window, bool fullscreen);
SDL_Surface *SDL_CreateSurfaceFrom(int width, int height, Uint32 format, void *pixels, int pitch);
inline void SDL_DestroySurface(SDL_Surface *surface) { SDL_FreeSurface(surface); }
inline void SDL_DestroyCursor(SDL_Cursor *cursor) { SDL_FreeCursor(cursor); }
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_DEFAULT = SDL_SYSTEM_CURSOR_ARROW;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_TEXT = SDL_SYSTEM_CURSOR_IBEAM;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_PROGRESS = SDL_SYSTEM_CURSOR_WAITARROW;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_NWSE_RESIZE = SDL_SYSTEM_CURSOR_SIZENWSE;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_NESW_RESIZE = SDL_SYSTEM_CURSOR_SIZENESW;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_EW_RESIZE = SDL_SYSTEM_CURSOR_SIZEWE;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_NS_RESIZE = SDL_SYSTEM_CURSOR_SIZENS;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_MOVE = SDL_SYSTEM_CURSOR_SIZEALL;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_NOT_ALLOWED = SDL_SYSTEM_CURSOR_NO;
inline constexpr SDL_SystemCursor SDL_SYSTEM_CURSOR_POINTER = SDL_SYSTEM_CURSOR_HAND;
// SDL2's relative mode is global, not per window.
bool SDL_SetWindowRelativeMouseMode(SDL_Window *window, bool enabled);
bool SDL_GetWindowRelativeMouseMode(SDL_Window *window);
void SDL_WarpMouseInWindow(SDL_Window *window, float x, float y);
bool SDL_CaptureMouse(bool enabled);
Uint32 SDL_GetMouseState(float *x, float *y);
inline Uint32 SDL_GetMouseState(std::nullptr_t, std::nullptr_t) {
  return SDL_GetMouseState(static_cast<int *>(nullptr), static_cast<int *>(nullptr));
}

// SDL3 standard folders; SDL2 has none, so they come from the XDG user-dirs file.
enum SDL_Folder {
  SDL_FOLDER_HOME, SDL_FOLDER_DESKTOP, SDL_FOLDER_DOCUMENTS, SDL_FOLDER_DOWNLOADS,
  SDL_FOLDER_MUSIC, SDL_FOLDER_PICTURES, SDL_FOLDER_PUBLICSHARE, SDL_FOLDER_SAVEDGAMES,
  SDL_FOLDER_SCREENSHOTS, SDL_FOLDER_TEMPLATES, SDL_FOLDER_VIDEOS, SDL_FOLDER_COUNT
};
// Ends with '/'; null when the folder is unknown. Valid for the life of the process.
const char *SDL_GetUserFolder(SDL_Folder folder);

// SDL3's system colour scheme; SDL2 cannot tell it, so it is always unknown.
enum SDL_SystemTheme { SDL_SYSTEM_THEME_UNKNOWN, SDL_SYSTEM_THEME_LIGHT, SDL_SYSTEM_THEME_DARK };
inline SDL_SystemTheme SDL_GetSystemTheme() { return SDL_SYSTEM_THEME_UNKNOWN; }

// ---- OpenGL -----------------------------------------------------------------------------
inline bool SDL_GL_DestroyContext(SDL_GLContext context) { SDL_GL_DeleteContext(context); return true; }

// ---- Gamepads ---------------------------------------------------------------------------
using SDL_Gamepad = SDL_GameController;
using SDL_GamepadButton = SDL_GameControllerButton;
using SDL_GamepadAxis = SDL_GameControllerAxis;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_SOUTH = SDL_CONTROLLER_BUTTON_A;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_EAST = SDL_CONTROLLER_BUTTON_B;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_WEST = SDL_CONTROLLER_BUTTON_X;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_NORTH = SDL_CONTROLLER_BUTTON_Y;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_BACK = SDL_CONTROLLER_BUTTON_BACK;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_GUIDE = SDL_CONTROLLER_BUTTON_GUIDE;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_START = SDL_CONTROLLER_BUTTON_START;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_LEFT_STICK = SDL_CONTROLLER_BUTTON_LEFTSTICK;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_RIGHT_STICK = SDL_CONTROLLER_BUTTON_RIGHTSTICK;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_LEFT_SHOULDER = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_DPAD_UP = SDL_CONTROLLER_BUTTON_DPAD_UP;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_DPAD_DOWN = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_DPAD_LEFT = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
inline constexpr SDL_GamepadButton SDL_GAMEPAD_BUTTON_DPAD_RIGHT = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
inline constexpr SDL_GamepadAxis SDL_GAMEPAD_AXIS_LEFTX = SDL_CONTROLLER_AXIS_LEFTX;
inline constexpr SDL_GamepadAxis SDL_GAMEPAD_AXIS_LEFTY = SDL_CONTROLLER_AXIS_LEFTY;
inline constexpr SDL_GamepadAxis SDL_GAMEPAD_AXIS_RIGHTX = SDL_CONTROLLER_AXIS_RIGHTX;
inline constexpr SDL_GamepadAxis SDL_GAMEPAD_AXIS_RIGHTY = SDL_CONTROLLER_AXIS_RIGHTY;
inline constexpr SDL_GamepadAxis SDL_GAMEPAD_AXIS_LEFT_TRIGGER = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
inline constexpr SDL_GamepadAxis SDL_GAMEPAD_AXIS_RIGHT_TRIGGER = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;

// SDL2 opens by device index; this finds the index of the instance id SDL3 passes.
SDL_Gamepad *SDL_OpenGamepad(SDL_JoystickID instance_id);
inline void SDL_CloseGamepad(SDL_Gamepad *gamepad) { SDL_GameControllerClose(gamepad); }
inline Sint16 SDL_GetGamepadAxis(SDL_Gamepad *gamepad, SDL_GamepadAxis axis) {
  return SDL_GameControllerGetAxis(gamepad, axis);
}
inline bool SDL_GetGamepadButton(SDL_Gamepad *gamepad, SDL_GamepadButton button) {
  return SDL_GameControllerGetButton(gamepad, button) != 0;
}

// ---- File streams -----------------------------------------------------------------------
using SDL_IOStream = SDL_RWops;
inline SDL_IOStream *SDL_IOFromFile(const char *file, const char *mode) { return SDL_RWFromFile(file, mode); }
inline SDL_IOStream *SDL_IOFromConstMem(const void *mem, size_t size) {
  return SDL_RWFromConstMem(mem, static_cast<int>(size));
}
inline size_t SDL_ReadIO(SDL_IOStream *io, void *ptr, size_t size) { return SDL_RWread(io, ptr, 1, size); }
inline size_t SDL_WriteIO(SDL_IOStream *io, const void *ptr, size_t size) { return SDL_RWwrite(io, ptr, 1, size); }
inline Sint64 SDL_GetIOSize(SDL_IOStream *io) { return SDL_RWsize(io); }
inline bool SDL_CloseIO(SDL_IOStream *io) { return SDL_RWclose(io) == 0; }
// Count of mappings added, -1 on failure.
inline int SDL_AddGamepadMappingsFromIO(SDL_IOStream *io, bool closeio) {
  return SDL_GameControllerAddMappingsFromRW(io, closeio ? 1 : 0);
}

// ---- Hints and application metadata ----------------------------------------------------
#define SDL_HINT_VIDEO_DRIVER "SDL_VIDEO_DRIVER"
#define SDL_HINT_KEYCODE_OPTIONS "SDL_KEYCODE_OPTIONS"
#define SDL_PROP_APP_METADATA_NAME_STRING "SDL.app.metadata.name"
#define SDL_PROP_APP_METADATA_VERSION_STRING "SDL.app.metadata.version"
#define SDL_PROP_APP_METADATA_IDENTIFIER_STRING "SDL.app.metadata.identifier"
#define SDL_PROP_APP_METADATA_CREATOR_STRING "SDL.app.metadata.creator"
#define SDL_PROP_APP_METADATA_COPYRIGHT_STRING "SDL.app.metadata.copyright"
#define SDL_PROP_APP_METADATA_URL_STRING "SDL.app.metadata.url"
#define SDL_PROP_APP_METADATA_TYPE_STRING "SDL.app.metadata.type"

// SDL2 has no metadata: a table of our own; the name also goes to SDL2's app-name hint.
bool SDL_SetAppMetadataProperty(const char *name, const char *value);
// Null when unset; valid until the property is set again.
const char *SDL_GetAppMetadataProperty(const char *name);

// ---- Run-time library loading -----------------------------------------------------------
struct SDL_SharedObject;
using SDL_FunctionPointer = void (*)();
SDL_FunctionPointer SDL_LoadFunction(SDL_SharedObject *handle, const char *name);
void SDL_UnloadObject(SDL_SharedObject *handle);

// ---- Time -------------------------------------------------------------------------------
// On SDL2's millisecond clock, so it compares with event timestamps.
inline Uint64 SDL_GetTicksNS() { return SDL_GetTicks64() * 1000000u; }
// SDL3 version number (major * 1000000 + minor * 1000 + patch) of the linked library.
int SDL_GetVersion();

// ---- Calls whose SDL2 result means something else ---------------------------------------
namespace sdl3 {
bool Init(SDL_InitFlags flags);
bool InitSubSystem(SDL_InitFlags flags);
// Maps SDL3 hint names onto SDL2's ("SDL_VIDEO_DRIVER"); hints SDL2 lacks are accepted and ignored.
bool SetHint(const char *name, const char *value);
// 0 when no type is left, as in SDL3 (SDL2 answers (Uint32)-1).
Uint32 RegisterEvents(int numevents);
bool ShowMessageBox(const SDL_MessageBoxData *data, int *buttonid);
bool ShowSimpleMessageBox(Uint32 flags, const char *title, const char *message, SDL_Window *window);
bool GL_SetAttribute(SDL_GLattr attr, int value);
bool GL_MakeCurrent(SDL_Window *window, SDL_GLContext context);
bool GL_SetSwapInterval(int interval);
bool SetClipboardText(const char *text);
SDL_SharedObject *LoadObject(const char *sofile);

// The SDL3 form of one SDL2 event. Does not take ownership of a drop event's text.
SDL_Event from_sdl2(const SDL2_Event &event);
// The SDL2 form of an SDL3 event, for pushing: type, user, quit, key, text and window fields.
SDL2_Event to_sdl2(const SDL_Event &event);
}  // namespace sdl3

#ifndef PM_SDL3_IMPLEMENTATION
#define SDL_Init sdl3::Init
#define SDL_InitSubSystem sdl3::InitSubSystem
#define SDL_SetHint sdl3::SetHint
#define SDL_RegisterEvents sdl3::RegisterEvents
#define SDL_ShowMessageBox sdl3::ShowMessageBox
#define SDL_ShowSimpleMessageBox sdl3::ShowSimpleMessageBox
#define SDL_GL_SetAttribute sdl3::GL_SetAttribute
#define SDL_GL_MakeCurrent sdl3::GL_MakeCurrent
#define SDL_GL_SetSwapInterval sdl3::GL_SetSwapInterval
#define SDL_SetClipboardText sdl3::SetClipboardText
#define SDL_LoadObject sdl3::LoadObject
#define SDL_GetTicks SDL_GetTicks64
#endif
