// The file browser over a scratch folder tree: the queue and its explorations (synchronous
// and held back), path tasks that walk and explore, listings with hidden entries, files,
// links and loops, refreshes that recycle what vanished, the expansion animation, a browser
// gone before its exploration finished, and the view's hover, clicks and events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "vunt/FileBrowser.h"
#include "vunt_test_support.h"

namespace fs = std::filesystem;
using namespace vunt;
using namespace vunt_test;

namespace {

// Runs a FileBrowser over a real scratch folder, with a fake clock and a task runner supplied by
// the test. Calls such as set_expanded and open_path put tasks in the browser's queue; where a
// folder must be read first, the runner receives a task whose work reads the file system and whose
// finish attaches the result and goes on with the queue. Work must therefore run before finish.
// The fixtures run both at once, hold them back, or split them between threads, and then look at
// the entries, the queue and the events. The view tests also need a frame before they can read
// where rows and buttons are.
struct Tree {
  fs::path dir;
  Tree() {
    // The process id and the test name keep test programs that run side by side out of each
    // other's folders. Two fixtures within one test get the same folder.
    dir = fs::temp_directory_path() / ("pm-browser-" + std::to_string(getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same name may have left.
    fs::remove_all(dir);
    fs::create_directories(dir / "a" / "b" / "c");
    fs::create_directories(dir / ".hidden");
    fs::create_directories(dir / "loop");
    std::ofstream(dir / "a" / "file.txt") << "x";
    fs::create_directory_symlink(dir / "loop", dir / "loop" / "self");
    // These two links point at each other, so resolving either one never reaches a folder.
    fs::create_symlink(dir / "l2", dir / "l1");
    fs::create_symlink(dir / "l1", dir / "l2");
    fs::create_symlink(dir / "nowhere", dir / "broken");
    // The temporary folder may itself lie behind a link. Tests compare with resolved targets, so
    // the path is resolved too, which needs the folder to exist already.
    dir = fs::canonical(dir);
  }
  // remove_all deletes links without following them, so the loops do no harm here.
  ~Tree() { fs::remove_all(dir); }
};

struct BrowserFixture : WidgetFixture {
  Tree tree;
  FileBrowser *b;
  std::vector<FileBrowserEvent> events;
  std::vector<FileSystemWorkerTask> held;  // explorations not yet run
  bool hold = false;
  explicit BrowserFixture(bool show_files = false) {
    system.folders[SDL_FOLDER_HOME] = (tree.dir / "a").string() + "/";
    b = place<FileBrowser>(*root, 0, 0, 300, 400, FileBrowser::Config{show_files, false, "Open"});
    // Only the scratch tree appears as a drive, so the results do not depend on the machine's
    // mounts. The lambda holds `this`, so the fixture must stay where it was built.
    b->drive_lister = [this] { return std::vector<std::string>{tree.dir.string()}; };
    b->event_callback = [this](FileBrowserEvent &e) { events.push_back(e); };
  }
  void install_runner() {
    // When not holding, work and finish run inside the call, so a whole chain of explorations is
    // over when set_expanded or open_path returns.
    b->task_runner = [this](FileSystemWorkerTask &t) {
      if (hold) {
        held.push_back(t);
        return;
      }
      t.work();
      t.finish();
    };
    // The browser queued tasks when it was built, and setting a runner does not start them.
    b->process_queue();
  }
  void run_held() {
    std::vector<FileSystemWorkerTask> now;
    // Finishing a task can make the browser hand over the next one, which is pushed to `held`
    // while this loop runs. Swapping first keeps the loop's own list unchanged; new tasks wait for
    // the next call.
    now.swap(held);
    for (FileSystemWorkerTask &t : now) {
      t.work();
      t.finish();
    }
  }
  // Matches the last part of the path or the whole path, the latter for drives. Looks at direct
  // children only and returns null when none matches.
  FileBrowser::Entry *child(FileBrowser::Entry *e, const std::string &name) {
    for (FileBrowser::Entry *c = e->first_child; c; c = c->next_sibling)
      if (c->path.filename() == name || c->path == name) return c;
    return nullptr;
  }
  std::vector<std::string> names(FileBrowser::Entry *e) {
    std::vector<std::string> out;
    for (FileBrowser::Entry *c = e->first_child; c; c = c->next_sibling) out.push_back(c->path.filename().string());
    // The file system lists entries in no fixed order, so comparisons of names say nothing about
    // the order of the rows.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Null until the root has been explored.
  FileBrowser::Entry *drive() { return child(b->root, tree.dir.string()); }
};

TEST(FileBrowser, NothingHappensBeforeARunnerDrainsTheQueue) {
  BrowserFixture f;
  EXPECT_EQ(f.b->tasks.size(), 2u);
  EXPECT_EQ(f.b->root->first_child, nullptr);
  f.install_runner();
  ASSERT_NE(f.b->root->first_child, nullptr);
  EXPECT_TRUE(f.b->root->flags & FileBrowser::EXPANDED);
  // The home folder first (standard folders before drives), without its separator.
  EXPECT_EQ(f.b->root->first_child->path, f.tree.dir / "a");
  EXPECT_EQ(f.b->root->first_child->user_folder, uint32_t(SDL_FOLDER_HOME));
  ASSERT_NE(f.drive(), nullptr);
  EXPECT_TRUE(f.drive()->flags & FileBrowser::DRIVE);
  // Only the root's expansion is reported; exploring it sends no event of its own.
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].kind, FileBrowserEvent::EXPANDED);
  EXPECT_FALSE(f.b->busy);
}

TEST(FileBrowser, ExpansionWaitsForItsExploration) {
  BrowserFixture f;
  f.install_runner();
  // Set after the root was explored, so the drive's exploration is the only one held back.
  f.hold = true;
  FileBrowser::Entry *d = f.drive();
  f.b->set_expanded(d, true);
  EXPECT_TRUE(f.b->busy);
  EXPECT_EQ(f.held.size(), 1u);
  EXPECT_FALSE(d->flags & FileBrowser::EXPANDED);  // not before the contents arrived
  EXPECT_EQ(f.held[0].name, "explore: " + f.tree.dir.string());
  EXPECT_EQ(f.system.cursors_made, 8);
  // The wait cursor is counted in use for as long as the exploration runs, and given back when it
  // finishes.
  EXPECT_EQ(f.gui.cursors[CURSOR_WAIT].count.load(), 1);
  f.run_held();
  EXPECT_TRUE(d->flags & FileBrowser::EXPANDED);
  EXPECT_NE(d->first_child, nullptr);
  EXPECT_EQ(f.gui.cursors[CURSOR_WAIT].count.load(), 0);
  const size_t queued = f.b->tasks.size();
  f.b->set_expanded(d, true);  // already expanded: nothing
  EXPECT_EQ(f.b->tasks.size(), queued);
  EXPECT_TRUE(f.held.empty());
  // An entry whose probe failed never expands.
  FileBrowser::Entry *a = f.child(d, "a");
  // Set by hand, as a failed probe would leave it. The runner still holds tasks back, so an empty
  // `held` shows that no exploration was even started.
  a->error = std::make_error_code(std::errc::no_such_device);
  f.b->set_expanded(a, true);
  EXPECT_TRUE(f.held.empty());
  EXPECT_FALSE(a->flags & FileBrowser::EXPANDED);
}

TEST(FileBrowser, OpenPathWalksAndExploresEachLevel) {
  BrowserFixture f;
  f.install_runner();
  const fs::path target = f.tree.dir / "a" / "b" / "c";
  f.b->open_path(target);
  ASSERT_NE(f.b->selected, nullptr);
  EXPECT_EQ(f.b->selected->target, target);
  // Nearer through the home folder than through the drive.
  FileBrowser::Entry *home = f.b->root->first_child;
  EXPECT_NE(home->explored_at, 0u);
  EXPECT_EQ(f.drive()->explored_at, 0u);
  // The home folder is `a`, so `c` lies two levels below it (b, c) but three below the drive (a,
  // b, c). The drive is not explored at all: its explored_at stays 0.
  EXPECT_EQ(f.b->selected->parent->parent, home);
  f.b->focus_path(f.tree.dir / "a" / "b");
  EXPECT_EQ(f.b->focused, f.b->selected->parent);
  f.b->expand_path(f.tree.dir / "a" / "b" / "");  // a trailing separator names the same folder
  EXPECT_TRUE(f.b->selected->parent->flags & FileBrowser::EXPANDED);
  // A path under no entry, and a collapse by path, do nothing.
  f.b->selected = nullptr;
  f.b->open_path("/no/such/place");
  EXPECT_EQ(f.b->selected, nullptr);
  // Names the focused folder `b` by path, with no entry. The task is taken off the queue, but the
  // folder stays expanded.
  f.b->tasks.push_back({FileBrowser::TASK_COLLAPSE, nullptr, 0, target.parent_path()});
  f.b->process_queue();
  EXPECT_TRUE(f.b->focused->flags & FileBrowser::EXPANDED);
  EXPECT_TRUE(f.b->tasks.empty());
}

TEST(FileBrowser, ListingsHideDotEntriesFilesAndBrokenLinks) {
  BrowserFixture f;
  f.install_runner();
  f.b->set_expanded(f.drive(), true);
  // Folders only; the link loop and the broken link are left out.
  EXPECT_EQ(f.names(f.drive()), (std::vector<std::string>{".hidden", "a", "loop"}));
  // A dot folder is listed and only marked as hidden; it is not dropped like the broken links.
  EXPECT_TRUE(f.child(f.drive(), ".hidden")->flags & FileBrowser::HIDDEN);
  f.b->set_expanded(f.child(f.drive(), "a"), true);
  EXPECT_EQ(f.names(f.child(f.drive(), "a")), (std::vector<std::string>{"b"}));
  // This wipes and rebuilds the scratch folder that `f` also uses, as both take its name from the
  // same test. So `f` must be checked before this point.
  BrowserFixture files(true);
  files.install_runner();
  files.b->set_expanded(files.drive(), true);
  files.b->set_expanded(files.child(files.drive(), "a"), true);
  EXPECT_EQ(files.names(files.child(files.drive(), "a")), (std::vector<std::string>{"b", "file.txt"}));
}

TEST(FileBrowser, ALinkToItselfLeadsNowhere) {
  BrowserFixture f;
  f.install_runner();
  FileBrowser::Entry *loop = nullptr;
  f.b->set_expanded(f.drive(), true);
  loop = f.child(f.drive(), "loop");
  // `self` resolves to `loop`, so it too looks like a step towards loop/missing. Following it
  // would find the same folder with the same link in it, again and again.
  f.b->open_path(f.tree.dir / "loop" / "missing");
  // One exploration of "loop", none of "loop/self": the walk stops instead of circling.
  ASSERT_NE(f.child(loop, "self"), nullptr);
  EXPECT_EQ(f.child(loop, "self")->explored_at, 0u);
  EXPECT_TRUE(f.b->tasks.empty());
  EXPECT_EQ(f.b->selected, nullptr);
}

TEST(FileBrowser, UnreadableOrVanishedFoldersAreEmpty) {
  BrowserFixture f;
  f.install_runner();
  f.b->set_expanded(f.drive(), true);
  FileBrowser::Entry *a = f.child(f.drive(), "a");
  // The folder goes after it was listed but before it is explored. It still expands, just with
  // nothing in it.
  fs::remove_all(f.tree.dir / "a");
  f.b->set_expanded(a, true);
  EXPECT_TRUE(a->flags & FileBrowser::EXPANDED);
  EXPECT_EQ(a->first_child, nullptr);
  if (geteuid() == 0) return;  // root reads every folder
  fs::create_directory(f.tree.dir / "locked");
  fs::create_directory(f.tree.dir / "locked" / "inside");
  fs::permissions(f.tree.dir / "locked", fs::perms::none);
  // `locked` was made after the drive was listed, so it has no entry until a refresh.
  f.b->refresh_path(f.tree.dir);
  FileBrowser::Entry *locked = f.child(f.drive(), "locked");
  ASSERT_NE(locked, nullptr);
  f.b->set_expanded(locked, true);
  EXPECT_EQ(locked->first_child, nullptr);
  // Gives the rights back so that the fixture can delete the folder's contents.
  fs::permissions(f.tree.dir / "locked", fs::perms::owner_all);
}

TEST(FileBrowser, RefreshKeepsSurvivorsAndRecyclesTheRest) {
  BrowserFixture f;
  f.install_runner();
  f.b->set_expanded(f.drive(), true);
  FileBrowser::Entry *a = f.child(f.drive(), "a");
  f.b->set_expanded(a, true);
  fs::create_directory(f.tree.dir / "gone");
  // The new folder needs an entry first, so that the second refresh has something to recycle.
  f.b->refresh_path(f.tree.dir);
  FileBrowser::Entry *gone = f.child(f.drive(), "gone");
  ASSERT_NE(gone, nullptr);
  f.b->selected = gone;
  fs::remove(f.tree.dir / "gone");
  f.b->refresh_path(f.tree.dir);
  EXPECT_EQ(f.child(f.drive(), "a"), a);  // the same object, still expanded with its children
  EXPECT_TRUE(a->flags & FileBrowser::EXPANDED);
  EXPECT_NE(a->first_child, nullptr);
  EXPECT_EQ(f.child(f.drive(), "gone"), nullptr);
  EXPECT_EQ(f.b->selected, nullptr);  // it pointed at what left
  // Each round below adds one folder and takes it away again. The count must end where it began:
  // entries that vanish are recycled and do not pile up.
  const size_t live = f.b->live_entries();
  for (int i = 0; i < 50; ++i) {
    fs::create_directory(f.tree.dir / ("n" + std::to_string(i)));
    f.b->refresh_path(f.tree.dir);
    fs::remove(f.tree.dir / ("n" + std::to_string(i)));
    f.b->refresh_path(f.tree.dir);
  }
  EXPECT_EQ(f.b->live_entries(), live);
}

TEST(FileBrowser, ACollapseMidAnimationStartsFromTheOpennessShown) {
  BrowserFixture f;
  f.install_runner();
  FileBrowser::Entry *d = f.drive();
  f.b->set_expanded(d, true);
  EXPECT_EQ(d->anim_from, 0);
  EXPECT_EQ(d->anim_to, 1);
  f.system.advance_ms(100);
  f.b->set_expanded(d, false);
  // After 100 ms the folder is shown 0.4 open, so closing runs from 0.4 to 0 and does not jump to
  // fully open first. The event is sent at once, not when the animation ends.
  EXPECT_NEAR(d->anim_from, 0.4f, 1e-6);
  EXPECT_EQ(d->anim_to, 0);
  EXPECT_EQ(f.events.back().kind, FileBrowserEvent::COLLAPSED);
  EXPECT_EQ(f.events.back().path, f.tree.dir);
}

TEST(FileBrowser, ABrowserGoneBeforeItsExplorationFinishedIsLeftAlone) {
  auto f = std::make_unique<BrowserFixture>();
  f->hold = true;
  f->install_runner();
  ASSERT_EQ(f->held.size(), 1u);
  // Copies of the tasks outlive the browser, as they would on a worker thread that is still busy.
  std::vector<FileSystemWorkerTask> pending = f->held;
  // From here on f->b dangles. Destroying the browser must also release the wait cursor, or it
  // would stay on for good.
  f->root->clear();  // the browser is destroyed
  EXPECT_EQ(f->gui.cursors[CURSOR_WAIT].count.load(), 0);
  for (FileSystemWorkerTask &t : pending) {
    t.work();
    t.finish();
  }
}

TEST(FileBrowser, ExplorationsOnAWorkerThreadFinishOnTheUiThread) {
  BrowserFixture f;
  std::mutex mutex;
  std::vector<std::function<void()>> finished;
  std::vector<std::thread> workers;
  f.b->task_runner = [&](FileSystemWorkerTask &t) {
    // work and finish are copied into the thread, since `t` is only known to be there during this
    // call. The mutex and the list are shared by reference and so are declared outside it.
    workers.emplace_back([&, work = t.work, finish = t.finish] {
      work();  // only the file system, off this thread
      std::lock_guard<std::mutex> lock(mutex);
      finished.push_back(finish);
    });
  };
  f.b->open_path(f.tree.dir / "a" / "b" / "c");
  // Each round lets the running explorations end and starts the next ones. The limit turns a
  // browser that never settles into a failed test, not an endless loop.
  for (int round = 0; round < 100 && (f.b->busy || !f.b->tasks.empty()); ++round) {
    for (std::thread &w : workers) w.join();
    // Emptied before the finishes run, as these may start new threads that go into the same
    // vector.
    workers.clear();
    std::vector<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Taken out under the lock and called after it: a finish can start a worker that pushes to
      // `finished` while the loop below is still going.
      now.swap(finished);
    }
    for (auto &finish : now) finish();  // attach, clear busy, drain: here, on the UI thread
  }
  ASSERT_NE(f.b->selected, nullptr);
  EXPECT_EQ(f.b->selected->target, f.tree.dir / "a" / "b" / "c");
  EXPECT_FALSE(f.b->busy);
}

TEST(FileBrowser, UserDataMounts) {
  // Mounts that hold user data are kept in order, network shares included. System mounts, a single
  // mounted file, a repeated /home and a malformed line are left out, and the escape \040 becomes
  // a space.
  const char *mounts =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev tmpfs rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "/dev/sdc1 /run/media/u/disk exfat rw 0 0\n"
      "/dev/sda2 /boot ext4 rw 0 0\n"
      "/dev/sda1 /etc/hosts ext4 rw 0 0\n"
      "server:/p /mnt/photos nfs4 rw 0 0\n"
      "/dev/sda1 /home ext4 rw 0 0\n"
      "garbage\n";
  EXPECT_EQ(user_data_mounts(mounts), (std::vector<std::string>{"/home", "/media/usb stick", "/run/media/u/disk",
                                                                 "/mnt/photos"}));
}

// ---- The view ---------------------------------------------------------------------------

struct ViewFixture : BrowserFixture {
  ViewFixture() {
    install_runner();
    system.advance_ms(1000);  // past the root's opening animation
    // Rows get their rectangles from a frame; row_of would read unset positions without one.
    frame();
  }
  // The centre of an entry's row.
  vec2 row_of(FileBrowser::Entry *e) { return {e->row.x + 60, e->row.y + e->row.h / 2}; }
};

TEST(FileBrowserView, LayoutKeepsRoomBelowTheTree) {
  ViewFixture f;
  f.b->layout(f.ctx, 0);
  EXPECT_GE(f.b->size.x, 250);
  EXPECT_EQ(f.b->size.y, f.b->min_size.y + 100);
  // The 100 of free room is in the size but not in the minimum, which is just the tree's own
  // height.
  EXPECT_EQ(f.b->min_size.y, f.b->root->block.h);
  EXPECT_EQ(f.b->root->row.h, std::floor(16.0f + 7));
  EXPECT_EQ(f.texts()[0], "My Computer");
}

TEST(FileBrowserView, HoverWalkFollowsTheMouse) {
  ViewFixture f;
  FileBrowser::Entry *d = f.drive();
  auto [r, changed] = f.b->hover_at(f.b->root, f.row_of(d));
  EXPECT_EQ(r, d);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(d->row_hovered);
  EXPECT_TRUE(f.b->root->block_hovered);
  EXPECT_FALSE(f.b->root->row_hovered);
  EXPECT_EQ(f.b->root->hover_child, d);
  auto again = f.b->hover_at(f.b->root, f.row_of(d));
  // The second value tells whether the hover changed, so the same point asked twice gives false.
  EXPECT_FALSE(again.second);
  f.b->hover_at(f.b->root, f.row_of(f.b->root));
  EXPECT_FALSE(d->row_hovered);
  EXPECT_EQ(f.b->root->hover_child, nullptr);
}

TEST(FileBrowserView, ClicksSelectToggleFocusGoUpAndOpen) {
  ViewFixture f;
  FileBrowser::Entry *d = f.drive();
  const vec2 p = f.row_of(d);
  f.send(motion(p.x, p.y));
  f.send(button(true, p.x, p.y, SDL_BUTTON_RIGHT));  // the right button acts like the left
  EXPECT_EQ(f.b->selected, d);
  EXPECT_FALSE(d->flags & FileBrowser::EXPANDED);
  // The toggle expands (exploring first).
  const vec2 t{d->toggle.x + d->toggle.w / 2, d->toggle.y + d->toggle.h / 2};
  f.send(motion(t.x, t.y));
  f.send(button(true, t.x, t.y));
  EXPECT_TRUE(d->flags & FileBrowser::EXPANDED);
  f.system.advance_ms(1000);
  f.frame();
  // A double click on a folder row makes it the top of the view.
  f.events.clear();
  // `p` was taken before the expansion and still fits: the children open below the row and do not
  // move it.
  f.send(click(true, p.x, p.y, 2));
  EXPECT_EQ(f.b->focused, d);
  ASSERT_FALSE(f.events.empty());
  EXPECT_EQ(f.events.back().kind, FileBrowserEvent::FOCUSSED);
  EXPECT_EQ(f.events.back().path, f.tree.dir);
  // The new top row has moved, so its position is read only after another frame.
  f.frame();
  // A double click on the top row goes up again; the old top shows fully open at once.
  const vec2 top = f.row_of(f.b->focused);
  f.send(motion(top.x, top.y));
  f.send(click(true, top.x, top.y, 2));
  EXPECT_EQ(f.b->focused, f.b->root);
  EXPECT_EQ(d->anim_start, 0u);
  // The root stands for no folder, so going up to it reports an empty path.
  EXPECT_EQ(f.events.back().path, fs::path());
  // The open button of a hovered row reports the canonical target.
  f.frame();
  FileBrowser::Entry *a = f.child(d, "a");
  f.send(motion(f.row_of(a).x, f.row_of(a).y));
  // The button belongs to a hovered row, so the hover must come first and a frame after it. Only
  // then does open_button have a width and a place to click.
  f.frame();
  const vec2 open{a->open_button.x + a->open_button.w / 2, a->open_button.y + a->open_button.h / 2};
  ASSERT_GT(a->open_button.w, 0);
  f.send(motion(open.x, open.y));
  EXPECT_EQ(f.system.current_cursor, f.gui.cursors[CURSOR_POINTER].cursor);
  f.send(button(true, open.x, open.y));
  EXPECT_EQ(f.events.back().kind, FileBrowserEvent::OPEN);
  EXPECT_EQ(f.events.back().path, f.tree.dir / "a");
}

}  // namespace
