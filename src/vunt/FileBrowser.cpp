// The file browser's model: entries, the task queue, exploration and path tasks.
#include "vunt/FileBrowser.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "vunt/Gui.h"

namespace fs = std::filesystem;

namespace vunt {

namespace {

// The mount table writes special characters as a backslash and three octal digits: \040 gives 0 *
// 64 + 4 * 8 + 0 = 32, a space. A backslash without three digits after it is copied as it stands.
std::string decode_mount_escapes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(uint8_t(s[i + 1])) && std::isdigit(uint8_t(s[i + 2])) &&
        std::isdigit(uint8_t(s[i + 3]))) {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The character after the prefix must be a slash, so "/running" is not taken to be under "/run".
bool under(std::string_view path, std::string_view prefix) {
  return path == prefix || (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix &&
                            path[prefix.size()] == '/');
}

uint64_t micros_since_epoch() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

// A path without trailing separators (the root stays "/").
fs::path without_trailing_separator(fs::path p) {
  // Paths are compared by their parts, and "/a/" has an empty last part that would make it differ
  // from "/a".
  std::string s = p.generic_string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

// The root comes first and is there even if the mount table cannot be read.
std::vector<std::string> default_drives() {
  std::vector<std::string> drives{"/"};
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  for (std::string &m : user_data_mounts(text.str())) drives.push_back(std::move(m));
  return drives;
}

}  // namespace

// Picks the mounts a user would browse: "/dev/sdb1 /media/My\040Disk ext4 rw" gives "/media/My
// Disk". The root, pseudo file systems and system directories are left out, and a line with fewer
// than three fields is skipped.
std::vector<std::string> user_data_mounts(std::string_view text) {
  static const std::unordered_set<std::string> pseudo = {
      "proc",     "sysfs",      "devtmpfs", "devpts",   "tmpfs",     "securityfs", "cgroup",  "cgroup2",
      "pstore",   "bpf",        "debugfs",  "tracefs",  "mqueue",    "hugetlbfs",  "configfs", "fusectl",
      "autofs",   "binfmt_misc", "rpc_pipefs", "nsfs",   "efivarfs",  "squashfs",   "ramfs",   "selinuxfs",
      "overlay",  "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd", "devfs", "tracefs", "none"};
  static constexpr std::string_view system_dirs[] = {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var", "/usr",
                                                     "/etc",  "/opt", "/tmp", "/bin", "/sbin", "/lib", "/lib64"};
  std::vector<std::string> out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = decode_mount_escapes(point);
    if (point.empty() || point[0] != '/' || point == "/" || pseudo.count(type)) continue;
    bool system = false;
    for (std::string_view d : system_dirs) system = system || under(point, d);
    // Removable media under /run/media would fall to the "/run" entry, so they are let through
    // here.
    if (system && !under(point, "/run/media")) continue;
    if (std::find(out.begin(), out.end(), point) == out.end()) out.push_back(point);
  }
  return out;
}

// ---- Entries ------------------------------------------------------------------------------

struct FileBrowser::Exploration {
  struct Item {
    // `path` is the name as listed and `target` its canonical form; they differ for links.
    fs::path path, target;
    uint8_t type = uint8_t(fs::file_type::directory);
    std::error_code error;
    bool hidden = false;
    bool drive = false;
    uint32_t user_folder = NOT_A_USER_FOLDER;
  };
  // For the root, hand_out has filled `items` beforehand and run only probes them; otherwise run
  // fills them from `folder`.
  bool root = false;
  fs::path folder;
  bool show_files = false;
  std::vector<Item> items;

  // The work of one exploration; reads the file system only.
  void run() {
    if (root) {
      for (Item &item : items) {
        // Reading the write time serves as a probe: a place that fails stays in the list, carrying
        // its error.
        std::error_code ec;
        (void)fs::last_write_time(item.path, ec);
        item.error = ec;
      }
      return;
    }
    // The error_code forms return failures as values, so a file that vanishes during the listing
    // does not throw out of the worker.
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;  // unreadable: an empty folder
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;  // a failing step ends the listing with what it found
      const fs::path listed = it->path();
      std::error_code e1;
      const fs::path target = fs::canonical(listed, e1);
      if (e1) continue;  // broken links and link loops
      const fs::file_status st = fs::status(target, e1);
      if (e1) continue;
      const bool dir = st.type() == fs::file_type::directory;
      // Sockets, devices and the like are dropped, and regular files are kept only when files are
      // shown.
      if (!dir && !(st.type() == fs::file_type::regular && show_files)) continue;
      Item item;
      item.path = listed;
      item.target = target;
      item.type = uint8_t(st.type());
      std::error_code e2;
      (void)fs::symlink_status(listed, e2);
      if (!e2) (void)fs::last_write_time(listed, e2);
      // Unlike a broken link, an entry that fails this probe is listed with its error, and
      // set_expanded then refuses it.
      item.error = e2;
      if (!e2) item.hidden = listed.filename().generic_string().starts_with(".");
      items.push_back(std::move(item));
    }
  }
};

// Recurses through expanded entries only, so what lies in a collapsed folder does not widen the
// result.
float FileBrowser::Entry::needed_width() const {
  float w = icon.x + icon.w + 4 + label_width;
  if (flags & EXPANDED)
    for (const Entry *c = first_child; c; c = c->next_sibling) w = std::max(w, c->needed_width());
  return w;
}

FileBrowser::FileBrowser(const Config &config)
    : show_files(config.show_files), show_hidden(config.show_hidden), open_button_text(config.open_button_text) {
  name = "FileBrowser";
  flags = VISIBLE | FOCUSABLE;
  drive_lister = default_drives;
  root = allocate_entry();
  root->type = uint8_t(fs::file_type::directory);
  root->flags |= QUEUED;
  // Put straight into the queue, so nothing runs until process_queue is called with a task runner
  // set. Exploring stands before expanding, so the root opens with its children in place.
  tasks.push_back({TASK_EXPLORE, root, 0, {}});
  tasks.push_back({TASK_EXPAND, root, 0, {}});
  focused = root;
  add_listener([this](Event e) { return on_event(e); });
}

FileBrowser::~FileBrowser() {
  // An exploration may still be out; its hold on the wait cursor has to be given back, because its
  // finish step will do nothing once the browser is gone.
  if (busy) hold_wait_cursor(false);
  tasks.clear();
  task_runner = nullptr;
  event_callback = nullptr;
}

// Reuses freed entries first, then takes from blocks of 1024. Blocks do not move when another is
// added, so entry pointers stay valid.
FileBrowser::Entry *FileBrowser::allocate_entry() {
  Entry *e;
  if (!m_free.empty()) {
    e = m_free.back();
    m_free.pop_back();
    *e = Entry{};
    return e;
  }
  if (m_used_in_block == 1024) {
    m_blocks.push_back(std::make_unique<Entry[]>(1024));
    m_used_in_block = 0;
  }
  e = &m_blocks.back()[m_used_in_block++];
  ++m_allocated;
  return e;
}

// Frees the entry and everything below it. The memory stays in the pool and may be handed out
// again, so the caller must first drop its pointers into the subtree. Children are stacked before
// the reset, which wipes the links to them.
void FileBrowser::free_entry_tree(Entry *e) {
  if (!e) return;
  std::vector<Entry *> stack{e};
  while (!stack.empty()) {
    Entry *x = stack.back();
    stack.pop_back();
    for (Entry *c = x->first_child; c; c = c->next_sibling) stack.push_back(c);
    *x = Entry{};
    m_free.push_back(x);
  }
}

uint64_t FileBrowser::now_ms() {
  Gui *g = get_gui();
  return g ? g->now_ms() : SDL_GetTicks();
}

void FileBrowser::send(int32_t kind, const fs::path &path) {
  if (!event_callback) return;
  FileBrowserEvent ev{kind, path};
  // Copied so that the callback may replace event_callback while it runs.
  std::function<void(FileBrowserEvent &)> callback = event_callback;
  callback(ev);
}

void FileBrowser::hold_wait_cursor(bool hold) {
  if (hold) {
    Gui *g = get_gui();
    if (!g) return;
    // The set is remembered so that the release reaches the same counter even if the browser has
    // left the Gui since. Without a Gui nothing is taken, and the later release does nothing.
    m_wait_cursor_set = &g->cursors;
    g->cursors[CURSOR_WAIT].count.fetch_add(1);
    g->select_cursor();
  } else if (m_wait_cursor_set) {
    m_wait_cursor_set->entries[CURSOR_WAIT].count.fetch_sub(1);
    if (m_wait_cursor_set->gui) m_wait_cursor_set->gui->select_cursor();
    m_wait_cursor_set = nullptr;
  }
}

// ---- The queue ----------------------------------------------------------------------------

void FileBrowser::push(Task task) {
  tasks.push_back(std::move(task));
  process_queue();
}

void FileBrowser::open_path(const fs::path &path, Entry *start) { push({TASK_OPEN, start, now_ms(), path}); }
void FileBrowser::focus_path(const fs::path &path, Entry *start) { push({TASK_FOCUS, start, now_ms(), path}); }
void FileBrowser::expand_path(const fs::path &path, Entry *start) { push({TASK_EXPAND, start, now_ms(), path}); }
void FileBrowser::refresh_path(const fs::path &path, Entry *start) { push({TASK_REFRESH, start, now_ms(), path}); }

// Runs tasks in order until an exploration is out; its finish step clears `busy` and calls this
// again. Tasks queued behind an exploration therefore see its results.
void FileBrowser::process_queue() {
  if (!task_runner) return;
  while (!tasks.empty() && !busy) {
    // Taken off the queue before it runs, because path tasks push follow-up tasks and so enter
    // this function again.
    Task t = std::move(tasks.front());
    tasks.pop_front();
    switch (t.kind) {
      case TASK_OPEN:
      case TASK_FOCUS:
      case TASK_REFRESH: run_path_task(t); break;
      case TASK_EXPAND:
      case TASK_COLLAPSE:
        // An entry without a path is the folder itself; with a path, the tree must be walked to it
        // first.
        if (t.entry && t.path.empty())
          apply_expansion(t);
        else
          run_path_task(t);
        break;
      case TASK_EXPLORE: hand_out(t); break;
      default: break;
    }
  }
}

void FileBrowser::hand_out(const Task &task) {
  Entry *e = task.entry;
  if (!e) return;
  busy = true;
  hold_wait_cursor(true);
  auto job = std::make_shared<Exploration>();
  // The job carries its own copy of what it needs, so the work step touches no browser state.
  job->show_files = show_files;
  // Only the root has no parent. Its children are the user's folders and the drives, not the
  // listing of a directory.
  if (!e->parent) {
    job->root = true;
    sdl3::WindowSystem &ws = get_gui() ? get_gui()->window_system() : sdl3::sdl_window_system();
    for (SDL_Folder f : {SDL_FOLDER_HOME, SDL_FOLDER_DESKTOP, SDL_FOLDER_PICTURES, SDL_FOLDER_DOWNLOADS}) {
      std::string text = ws.user_folder(f);
      if (text.empty()) continue;
      // "/home/a/" becomes "/home/a"; a bare "/" becomes empty and is skipped, as the drives cover
      // it.
      text.pop_back();  // the trailing separator
      if (text.empty()) continue;
      Exploration::Item item;
      item.path = item.target = text;
      item.user_folder = uint32_t(f);
      job->items.push_back(std::move(item));
    }
    for (const std::string &d : drive_lister ? drive_lister() : std::vector<std::string>{}) {
      Exploration::Item item;
      item.path = item.target = d;
      item.drive = true;
      job->items.push_back(std::move(item));
    }
  } else {
    job->folder = e->path;
  }
  FileSystemWorkerTask worker;
  worker.name = "explore: " + e->path.string();
  worker.work = [job] { job->run(); };
  // Lets a finish step that arrives after the browser's end return before it uses `this`.
  std::weak_ptr<int> alive = m_alive;
  worker.finish = [this, alive, job, e] {
    if (alive.expired()) return;
    // Results go in before `busy` is cleared and the queue resumes. No lock is taken, so the
    // runner must call finish on the thread that uses the browser.
    attach(e, *job);
    busy = false;
    hold_wait_cursor(false);
    process_queue();
  };
  // The copy stays valid if task_runner is replaced during the call, which can happen when the
  // runner finishes the job at once.
  std::function<void(FileSystemWorkerTask &)> runner = task_runner;
  runner(worker);
}

void FileBrowser::attach(Entry *e, Exploration &result) {
  // From here on a refresh of this entry can be queued again.
  e->flags &= uint8_t(~QUEUED);
  // Entries that come back keep their object (their subtree, expansion and every pointer to
  // them); those that are gone return to the pool.
  std::unordered_map<std::string, Entry *> old;
  // The key joins target and path, so two links to one folder remain two entries: "/a" and "/b",
  // both leading to "/c", differ in the second half.
  for (Entry *c = e->first_child; c; c = c->next_sibling) old.emplace(c->target.native() + '\n' + c->path.native(), c);
  Entry *first = nullptr, *last = nullptr;
  for (Exploration::Item &item : result.items) {
    Entry *n = nullptr;
    auto it = old.find(item.target.native() + '\n' + item.path.native());
    if (it != old.end()) {
      n = it->second;
      // What is left in `old` after the loop is what has disappeared.
      old.erase(it);
    } else {
      n = allocate_entry();
      n->path = std::move(item.path);
      n->target = std::move(item.target);
    }
    n->parent = e;
    n->next_sibling = nullptr;
    n->type = item.type;
    n->error = item.error;
    n->user_folder = item.user_folder;
    // Hidden and drive marks are set anew from the result, while the other flags, expansion among
    // them, survive unless the entry now has an error.
    n->flags = uint8_t(n->flags & ~(HIDDEN | DRIVE));
    if (item.hidden) n->flags |= HIDDEN;
    if (item.drive) n->flags |= DRIVE;
    if (n->error) n->flags &= uint8_t(~EXPANDED);
    if (last)
      last->next_sibling = n;
    else
      first = n;
    last = n;
  }
  if (!old.empty()) {
    // All vanished entries, with their subtrees, are gathered before the first is freed, since
    // freeing wipes the links this walk follows.
    std::unordered_set<const Entry *> gone;
    for (auto &[key, c] : old) {
      std::vector<const Entry *> stack{c};
      while (!stack.empty()) {
        const Entry *x = stack.back();
        stack.pop_back();
        gone.insert(x);
        for (const Entry *k = x->first_child; k; k = k->next_sibling) stack.push_back(k);
      }
    }
    // Focus falls back to the explored folder, while the selection is simply dropped.
    if (gone.count(focused)) focused = e;
    if (gone.count(selected)) selected = nullptr;
    if (gone.count(e->hover_child)) e->hover_child = nullptr;
    // A waiting task would otherwise act on a recycled entry. Tasks without a start entry are
    // kept, as null is not in the set.
    std::erase_if(tasks, [&](const Task &t) { return gone.count(t.entry) != 0; });
    for (auto &[key, c] : old) {
      c->next_sibling = nullptr;
      free_entry_tree(c);
    }
  }
  e->first_child = first;  // last, once the list is whole
  // Any value but 0 marks the entry as explored, which set_expanded and run_path_task test.
  e->explored_at = micros_since_epoch();
}

void FileBrowser::queue_explore(Entry *e) {
  // The flag allows one waiting exploration per entry, so repeated refreshes do not pile up.
  if (!e || (e->flags & QUEUED)) return;
  e->flags |= QUEUED;
  push({TASK_EXPLORE, e, now_ms(), {}});
}

void FileBrowser::set_expanded(Entry *e, bool expand) {
  if (!e || e->error) return;
  if (expand == ((e->flags & EXPANDED) != 0)) return;
  if (expand) {
    // Exploring is queued ahead of expanding, so the folder opens only once its children are
    // attached.
    if (!(e->flags & QUEUED) && e->explored_at == 0) {
      e->flags |= QUEUED;
      push({TASK_EXPLORE, e, now_ms(), {}});
    }
    push({TASK_EXPAND, e, now_ms(), {}});
  } else {
    push({TASK_COLLAPSE, e, now_ms(), {}});
  }
}

void FileBrowser::apply_expansion(const Task &task) {
  Entry *e = task.entry;
  if (!e) return;
  const uint32_t now = uint32_t(now_ms());
  // A change of direction starts from the value now shown: collapsing 100 ms into an expansion
  // gives t = 0.4, so the animation runs from 0.4 back to 0 instead of jumping.
  const float t = std::min(1.0f, float(now - e->anim_start) / 250.0f);
  e->anim_from = e->anim_to * t + e->anim_from * (1 - t);
  e->anim_to = task.kind == TASK_EXPAND ? 1.0f : 0.0f;
  e->anim_start = now;
  if (task.kind == TASK_EXPAND)
    e->flags |= EXPANDED;
  else
    e->flags &= uint8_t(~EXPANDED);
  request_update(true, true);
  send(task.kind == TASK_EXPAND ? FileBrowserEvent::EXPANDED : FileBrowserEvent::COLLAPSED, e->path);
}

// Goes one level per task: it picks the child nearest to the wanted path, queues its exploration
// if needed and pushes the same kind of task with the rest of the path. For "/home/a/b" the home
// folder "/home/a" (distance 1) beats the drive "/" (distance 3); the next task carries "b", the
// one after it ".", which acts on the entry reached.
void FileBrowser::run_path_task(const Task &task) {
  Entry *current = task.entry ? task.entry : root;
  fs::path target;
  if (task.entry) {
    // From the entry's canonical form, so that a folder reached through a link still arrives.
    const fs::path &base = task.entry->target.empty() ? task.entry->path : task.entry->target;
    target = task.path == "." ? base : base / task.path;
  } else {
    target = task.path;
  }
  target = without_trailing_separator(target);
  // An empty path without a start entry ends here too, acting on the root, whose target is empty.
  if (current->target == target) {
    switch (task.kind) {
      case TASK_EXPAND: set_expanded(current, true); break;
      case TASK_OPEN: selected = current; break;
      case TASK_FOCUS: focused = current; break;
      case TASK_REFRESH: queue_explore(current); break;
      default: break;
    }
    return;
  }
  if (target.empty()) return;
  std::error_code ec;
  // Children hold canonical targets, so links in the wanted path must be resolved as well;
  // weakly_canonical also accepts a tail that does not exist.
  fs::path wanted = fs::weakly_canonical(target, ec);
  if (ec) wanted = target.lexically_normal();
  wanted = without_trailing_separator(wanted);
  // Counts the steps down from a folder to the wanted path: from "/a" to "/a/b/c" is 2 and to
  // itself 0. A path that would have to climb through ".." gives -1.
  auto distance_to = [&](const fs::path &from, fs::path *rel_out) -> int {
    if (from.empty()) return -1;
    const fs::path rel = wanted.lexically_relative(from);
    if (rel.empty()) return -1;
    int n = 0;
    for (const fs::path &part : rel) {
      if (part == "..") return -1;
      if (part != ".") ++n;
    }
    if (rel_out) *rel_out = rel;
    return n;
  };
  // A candidate must be nearer than the current entry: a link back to a folder above never
  // leads round in a circle.
  int bound = 10000;
  if (current != root) {
    const int here = distance_to(current->target, nullptr);
    // From "/a" towards "/a/b/c" the bound is 2: the child "/a/b" at 1 passes, while a link back
    // to "/" at 3 is refused.
    if (here >= 0) bound = here;
  }
  Entry *next = nullptr;
  fs::path next_rel;
  for (Entry *c = current->first_child; c; c = c->next_sibling) {
    fs::path rel;
    const int d = distance_to(c->target, &rel);
    if (d >= 0 && d < bound) {
      bound = d;
      next = c;
      next_rel = rel;
    }
  }
  // No child leads there, so the task ends without effect and without an event.
  if (!next) return;
  // Must come before the push, so that the follow-up task waits for this folder's children and can
  // choose among them.
  if (next->explored_at == 0) queue_explore(next);
  push({task.kind, next, now_ms(), next_rel});
}

}  // namespace vunt
