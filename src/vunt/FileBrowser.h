// vunt::FileBrowser: the computer's folders as a tree ("My Computer", the user's standard
// folders, the drives, then folders and optionally files as far as the user opened them),
// read lazily in the background and driven by a first-in first-out task queue.
//
// Exploration hand-over: the browser hands each exploration to `task_runner` as a
// FileSystemWorkerTask. `work` reads the file system and may run on any thread; `finish`
// must then run once on the UI thread: it attaches the result to the tree, clears `busy`,
// gives back the wait cursor and drains the queue. A runner that works synchronously on the
// UI thread calls work() and then finish(). A browser destroyed meanwhile ignores the finish.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "vunt/Component.h"

namespace vunt {

struct FileSystemWorkerTask {
  std::function<void()> work;
  std::string name;  // "explore: " and the explored entry's path
  std::function<void()> finish;
};

struct FileBrowserEvent {
  enum Kind : int32_t { EXPANDED = 0, COLLAPSED = 1, FOCUSSED = 2, OPEN = 3 };
  int32_t kind = EXPANDED;
  std::filesystem::path path;  // the entry's path; for OPEN its canonical target
};

// Mount points in /proc/self/mounts text that hold user data (not "/", not the system's own
// pseudo and virtual file systems), in order, octal escapes decoded.
std::vector<std::string> user_data_mounts(std::string_view mounts_text);

class FileBrowser : public Component {
 public:
  enum EntryFlags : uint8_t { QUEUED = 0x01, EXPANDED = 0x02, HIDDEN = 0x08, DRIVE = 0x10 };
  enum TaskKind : int32_t { TASK_EXPLORE, TASK_EXPAND, TASK_COLLAPSE, TASK_OPEN, TASK_FOCUS, TASK_REFRESH };
  static constexpr uint32_t NOT_A_USER_FOLDER = 11;

  struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(vec2 p) const { return x <= p.x && p.x <= x + w && y <= p.y && p.y <= y + h; }
  };

  struct Entry {
    Entry *parent = nullptr;
    uint64_t explored_at = 0;  // microseconds since 1970 at the end of its last exploration
    uint8_t flags = 0;
    std::error_code error;
    std::filesystem::path path;
    std::filesystem::path target;  // canonical
    uint8_t type = 0;              // std::filesystem::file_type: 1 regular, 2 directory
    uint32_t user_folder = NOT_A_USER_FOLDER;
    Entry *first_child = nullptr;
    Entry *next_sibling = nullptr;
    // View state.
    RectF block;
    uint8_t block_hovered = 0;
    RectF row;
    uint8_t row_hovered = 0;
    RectF toggle;
    uint8_t toggle_hovered = 0;
    RectF icon;
    uint8_t icon_hovered = 0;
    RectF open_button;
    uint8_t open_hovered = 0;
    uint32_t anim_start = 0;
    float anim_from = 0, anim_to = 0;
    float label_width = 0;
    Entry *hover_child = nullptr;

    bool is_directory() const { return type == uint8_t(std::filesystem::file_type::directory); }
    float needed_width() const;
  };

  struct Task {
    int32_t kind = TASK_EXPLORE;
    Entry *entry = nullptr;
    uint64_t queued_at = 0;
    std::filesystem::path path;
  };

  struct Config {
    bool show_files = false;
    bool show_hidden = false;
    std::string open_button_text;
  };

  explicit FileBrowser(const Config &config);
  ~FileBrowser() override;

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  // Path tasks: each queues one task and drains the queue.
  void open_path(const std::filesystem::path &path, Entry *start = nullptr);
  void focus_path(const std::filesystem::path &path, Entry *start = nullptr);
  void expand_path(const std::filesystem::path &path, Entry *start = nullptr);
  void refresh_path(const std::filesystem::path &path, Entry *start = nullptr);
  void process_queue();

  void queue_explore(Entry *entry);
  void set_expanded(Entry *entry, bool expand);
  void apply_expansion(const Task &task);
  void run_path_task(const Task &task);
  Entry *allocate_entry();
  // Gives an entry and everything below it back to the pool.
  void free_entry_tree(Entry *entry);
  // Entries given out and not given back (root included).
  size_t live_entries() const { return m_allocated - m_free.size(); }

  // Where the drives come from ("/" and the user-data mounts by default).
  std::function<std::vector<std::string>()> drive_lister;

  bool show_files;
  bool show_hidden;
  std::string open_button_text;
  std::function<void(FileSystemWorkerTask &)> task_runner;
  std::function<void(FileBrowserEvent &)> event_callback;
  Entry *root;
  Entry *focused;
  Entry *selected = nullptr;
  bool busy = false;
  std::deque<Task> tasks;

  // The view (drawing, hovering and the mouse).
  struct DrawRecord;
  bool draw_entry(DrawRecord &record, Entry *e, float alpha, int depth);
  // The entry reached and whether any hover flag changed.
  std::pair<Entry *, bool> hover_at(Entry *start, vec2 p);
  bool clear_hover_chain(Entry *entry);

 private:
  struct Exploration;
  void push(Task task);
  void hand_out(const Task &task);
  void attach(Entry *e, Exploration &result);
  uint64_t now_ms();
  bool on_event(const Event &e);
  void send(int32_t kind, const std::filesystem::path &path);
  void hold_wait_cursor(bool hold);

  std::vector<std::unique_ptr<Entry[]>> m_blocks;
  size_t m_used_in_block = 1024;
  size_t m_allocated = 0;
  std::vector<Entry *> m_free;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // finishes of explorations check it
  struct CursorSet *m_wait_cursor_set = nullptr;
};

}  // namespace vunt
