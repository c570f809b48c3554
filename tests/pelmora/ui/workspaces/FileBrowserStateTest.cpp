// "fb.json": what the file browser's events change, its one-line form and reading it back.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmora/ui/workspaces/FileBrowserState.h"
#include "photo/PhotoFixture.h"

namespace pelmora::ui::workspaces {
namespace {

using Paths = std::vector<std::filesystem::path>;

// The returned bool tells whether the list changed. Removing "/b" from the middle leaves the
// others in the order they were added.
TEST(FileBrowserStateTest, ExpandingAndCollapsingChangeOnlyWhatIsThere) {
  FileBrowserState s;
  EXPECT_TRUE(s.expand("/a"));
  EXPECT_TRUE(s.expand("/b"));
  EXPECT_FALSE(s.expand("/a")) << "listed already: nothing to write";
  EXPECT_TRUE(s.expand("/c"));
  EXPECT_FALSE(s.collapse("/x")) << "not listed: nothing to write";
  EXPECT_TRUE(s.collapse("/b"));
  EXPECT_EQ(s.expanded, (Paths{"/a", "/c"}));
}

TEST(FileBrowserStateTest, WritesOneLineWithTwoKeysAndReadsItBack) {
  pm_test::ScratchFolder folder("fb");
  const std::filesystem::path file = folder.path / "fb.json";
  FileBrowserState s;
  s.focussed = "C:\\photos\\trip";
  // An empty list is written as null, not as [], and backslashes in the path come out as forward
  // slashes.
  EXPECT_EQ(file_browser_state_text(s), R"({"expanded":null,"focussed":"C:/photos/trip"})");
  s.focussed = "/photos/trip";
  // Assigned directly because expand() refuses a path already listed, and the repeated "/photos"
  // must survive the round trip.
  s.expanded = {"/photos", "/photos/trip", "/photos"};
  save_file_browser_state(s, file);
  const std::string text = pm_test::read_file(file);
  EXPECT_EQ(text, R"({"expanded":["/photos","/photos/trip","/photos"],"focussed":"/photos/trip"})");
  FileBrowserState back;
  ASSERT_TRUE(load_file_browser_state(back, file));
  EXPECT_EQ(back.focussed, s.focussed);
  EXPECT_EQ(back.expanded, s.expanded) << "order and duplicates stay";
}

TEST(FileBrowserStateTest, ReadsWhatItCanAndFailsOnTheRest) {
  pm_test::ScratchFolder folder("fb");
  const std::filesystem::path file = folder.path / "fb.json";
  struct Case {
    const char *text;
    bool ok;
    Paths expanded;
    std::filesystem::path focussed;
  };
  // A null or absent "expanded" empties the list, while a lone string or an object's value becomes
  // one entry. The failing rows show the order of reading: a bad "focussed" leaves both fields as
  // they were, but a bad list element comes after "focussed" was taken, so "/f" and the entries
  // before the 3 remain.
  const Case cases[] = {
      {R"({"expanded":null,"focussed":"/f"})", true, {}, "/f"},
      {R"({"focussed":"/f"})", true, {}, "/f"},
      {R"({"expanded":"/one","focussed":"/f"})", true, {"/one"}, "/f"},
      {R"({"expanded":{"k":"/v"},"focussed":"/f"})", true, {"/v"}, "/f"},
      {R"({"expanded":["/a"]})", false, {"/old"}, "/before"},            // no "focussed": nothing restored
      {R"({"expanded":["/a",3],"focussed":"/f"})", false, {"/a"}, "/f"},  // read as far as it went
      {R"({"expanded":["/a"],"focussed":7})", false, {"/old"}, "/before"},
      {"not json", false, {"/old"}, "/before"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    pm_test::write_file_text(file, c.text);
    FileBrowserState s;
    // Both fields start filled so that a field left alone ("/before", "/old") can be told from one
    // that was cleared.
    s.focussed = "/before";
    s.expanded = {"/old"};
    EXPECT_EQ(load_file_browser_state(s, file), c.ok);
    EXPECT_EQ(s.expanded, c.expanded);
    EXPECT_EQ(s.focussed, c.focussed);
  }
  // A file that does not exist is reported by the return value, like unreadable text, and not by
  // an exception.
  FileBrowserState s;
  EXPECT_FALSE(load_file_browser_state(s, folder.path / "missing.json"));
}

}  // namespace
}  // namespace pelmora::ui::workspaces
