// The presets store: files and their groups, reading order, renames and deletes with their error codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PhotoFixture.h"
#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Presets.h"
#include "support/log_capture.h"

namespace pelmora::photo {
namespace {

namespace groups = corvane::adjustment_groups;

// The store's folder is a subfolder that does not exist when a test starts: the scratch folder
// makes only its own root. Tests can therefore see both the reading of a missing folder and its
// creation by the first save.
class PresetsTest : public testing::Test {
 protected:
  pm_test::ScratchFolder prefs{"presets"};
  Presets store;
  void SetUp() override { store.folder = prefs.path / "presets"; }

  // Two groups carry values and both are marked as modified. Saved with a mask of 0, the preset
  // takes exactly these marked groups; any other mask names the groups to take.
  corvane::AdjustmentsModel warm() {
    corvane::AdjustmentsModel m;
    m.base_exposure.value = 0.5f;
    m.saturation.value = 0.25f;
    m.m_modified_groups = groups::EXPOSURE | groups::SATURATION;
    return m;
  }
  // Keeps the order of the store's list, which is what the ordering tests compare.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Preset &p : store.presets) out.push_back(p.name);
    return out;
  }
};

// Saves through one store and reads through a second on the same folder, so what is compared has
// really been through the files.
TEST_F(PresetsTest, SavedPresetsHoldExactlyTheirGroupsAndReadBackAlike) {
  // No folder yet: the first save makes it.
  ASSERT_TRUE(store.save_preset("Warm", warm(), 0).has_value());
  // An explicit mask narrows the preset: the saturation value is in the model too, but must not
  // reach the file.
  ASSERT_TRUE(store.save_preset("Exposure only", warm(), groups::EXPOSURE).has_value());
  // A group without settings of its own does not come back.
  ASSERT_TRUE(store.save_preset("Style", warm(), groups::STYLE_EXPOSURE | groups::SATURATION).has_value());

  const nlohmann::json file = nlohmann::json::parse(pm_test::read_file(store.folder / "Warm.json"));
  EXPECT_EQ(file["name"], "Warm");
  EXPECT_TRUE(file["adjustments"].contains("base_exposure"));

  Presets again;
  again.folder = store.folder;
  again.load_presets();
  ASSERT_EQ(again.presets.size(), 3u);
  const struct {
    const char *name;
    uint64_t mask;
  } want[] = {{"Exposure only", groups::EXPOSURE}, {"Style", groups::SATURATION}, {"Warm", groups::EXPOSURE | groups::SATURATION}};
  // The wanted order is that of the file names, not of the saves, which began with "Warm". The
  // store that saved has to keep the same order and the same masks in memory, without reading
  // again.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.presets[i].name, want[i].name);
    EXPECT_EQ(again.presets[i].adjustments.m_modified_groups, want[i].mask) << want[i].name;
    EXPECT_EQ(store.presets[i].adjustments.m_modified_groups, want[i].mask) << "the list holds what a reading gives";
  }
  corvane::Result<Preset> loaded = again.load_preset("Warm");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_FLOAT_EQ(loaded.value().adjustments.saturation.value, 0.25f);
  // An unknown name is an error with a category, a code and a message that contains the name.
  corvane::Result<Preset> missing = again.load_preset("Cold");
  ASSERT_TRUE(missing.is_error());
  EXPECT_STREQ(missing.error().category, "presets");
  EXPECT_EQ(missing.error().code, Presets::NOT_FOUND);
  EXPECT_EQ(missing.error().message, "Preset not found: Cold");

  // Saving a name again replaces it.
  corvane::AdjustmentsModel brighter = warm();
  brighter.base_exposure.value = 2.0f;
  // The new preset replaces the old one as a whole. The old file also held saturation, the new
  // mask names exposure alone, and afterwards only exposure is left: nothing is merged.
  ASSERT_TRUE(store.save_preset("Warm", brighter, groups::EXPOSURE).has_value());
  // The second store holds its own list and sees the change only after reading the folder again.
  again.load_presets();
  ASSERT_EQ(again.presets.size(), 3u);
  EXPECT_FLOAT_EQ(again.presets[2].adjustments.base_exposure.value, 2.0f);
  EXPECT_EQ(again.presets[2].adjustments.m_modified_groups, groups::EXPOSURE);
}

// The first block reads before any folder exists; the second mixes four good presets with a broken
// file, a file of another type and a preset without a name.
TEST_F(PresetsTest, ReadingSkipsBadFilesLogsAMissingFolderAndKeepsFileNameOrder) {
  {
    // The block ends this capture before the next one is made further down.
    pm_test::LogCapture log(log::pm());
    store.load_presets();
    EXPECT_TRUE(store.presets.empty());
    EXPECT_TRUE(log.contains("No preset directory found: " + store.folder.string()));
  }
  for (const char *name : {"c", "a", "B", "d"}) ASSERT_TRUE(store.save_preset(name, warm(), 0).has_value());
  prefs.text("presets/broken.json", "{\"name\": ");
  prefs.text("presets/notes.txt", "not a preset");
  // Without a name inside, the preset is called after its file, "unnamed".
  prefs.text("presets/unnamed.json", "{\"adjustments\": {\"saturation\": 0.5}}");
  pm_test::LogCapture log(log::pm());
  store.load_presets();
  // Names are ordered by bytes, so the capital B (0x42) comes before a (0x61). The broken file and
  // the text file leave no entry, and do not stop the rest from being read.
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "a", "c", "d", "unnamed"}));
  EXPECT_EQ(log.count("Failed to parse preset JSON in " + (store.folder / "broken.json").string() + ": "), 1u);
  // The file lists no groups. The mask is worked out from the settings present, here saturation
  // alone.
  EXPECT_EQ(store.presets.back().adjustments.m_modified_groups, groups::SATURATION);
}

TEST_F(PresetsTest, FileNamesAreMadeSafeAndTwoNamesOfOneFileCollide) {
  // The slash and the question mark each become an underscore, while spaces stay. The real name is
  // kept inside the file.
  ASSERT_TRUE(store.save_preset("Warm / evening?", warm(), 0).has_value());
  EXPECT_TRUE(std::filesystem::exists(store.folder / "Warm _ evening_.json"));
  // CON is a reserved device name on Windows, so the file name gets an underscore in front.
  ASSERT_TRUE(store.save_preset("CON", warm(), 0).has_value());
  EXPECT_TRUE(std::filesystem::exists(store.folder / "_CON.json"));

  // The colon and the asterisk become underscores as well, which leads to the file that "Warm /
  // evening?" already has. Saving must refuse, or it would silently replace a preset of another
  // name.
  corvane::Result<void> clash = store.save_preset("Warm : evening*", warm(), 0);
  ASSERT_TRUE(clash.is_error());
  EXPECT_EQ(clash.error().code, Presets::FILE_TAKEN);
  EXPECT_EQ(clash.error().message, "Another preset occupies the same file name: " + (store.folder / "Warm _ evening_.json").string());
  store.load_presets();
  // After the refused save, the file still belongs to the first preset, and it is found by its
  // real name rather than by the file's.
  EXPECT_EQ(store.find("Warm / evening?")->name, "Warm / evening?");
}

// A long name fills the file name to its 255 bytes: the store writes and renames it all the same.
TEST_F(PresetsTest, NamesThatFillAWholeFileNameAreStoredAndRenamed) {
  const std::string long_name(300, 'w');
  // The second name is 300 bytes as well, 298 letters and one character of two bytes. No file name
  // of 255 bytes can hold it, so the full name has to come back from the text inside the file.
  const std::string other_name = std::string(298, 'v') + "\xc3\xa9";
  ASSERT_TRUE(store.save_preset(long_name, warm(), 0).has_value());
  // Of the 255 bytes, ".json" takes 5, which leaves 250 for the shortened name.
  EXPECT_EQ(store.file_for(long_name).filename().string().size(), 255u);
  ASSERT_TRUE(store.rename_preset(long_name, other_name).has_value());
  store.load_presets();
  EXPECT_EQ(names(), std::vector<std::string>{other_name});
  ASSERT_TRUE(store.load_preset(other_name).has_value());
}

TEST_F(PresetsTest, RenameCodes) {
  // "a/b" is stored as a_b.json, the file that "a:b" would need too.
  for (const char *name : {"Warm", "Cold", "a/b"}) ASSERT_TRUE(store.save_preset(name, warm(), 0).has_value());
  prefs.text("presets/Stray.json", "{broken");  // on disk, not in the list
  struct Case {
    const char *from, *to;
    int32_t code;
    const char *message, *reason;
  };
  const Case failures[] = {
      {"Hot", "Hotter", Presets::NOT_FOUND, "Preset not found: Hot", ""},
      {"Warm", "Cold", Presets::NAME_TAKEN, "Cannot rename preset to 'Cold'", "Another preset has already this name."},
      {"Warm", "a:b", Presets::FILE_TAKEN, "Another preset occupies the same file name: ", ""},
      {"Warm", "Stray", Presets::FILE_TAKEN, "Another preset occupies the same file name: ", ""},
  };
  // The cases run one after another on the same store, so each refused rename has to leave
  // everything as it was for the next. Messages are compared by their beginning, because those
  // about an occupied file go on with its path.
  for (const Case &c : failures) {
    corvane::Result<void> r = store.rename_preset(c.from, c.to);
    ASSERT_TRUE(r.is_error()) << c.from << " -> " << c.to;
    EXPECT_STREQ(r.error().category, "presets");
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().message.rfind(c.message, 0), 0u) << r.error().message;
    EXPECT_EQ(r.error().reason, c.reason);
  }
  EXPECT_TRUE(std::filesystem::exists(store.folder / "Warm.json"));

  ASSERT_TRUE(store.rename_preset("Warm", "Sunset").has_value());
  EXPECT_FALSE(std::filesystem::exists(store.folder / "Warm.json"));
  EXPECT_EQ(nlohmann::json::parse(pm_test::read_file(store.folder / "Sunset.json"))["name"], "Sunset");
  // Only letter case differs: a file of its own here, one file where case does not count.
  ASSERT_TRUE(store.rename_preset("Sunset", "sunset").has_value());
  // Only invalid characters differ: the same file, renamed inside.
  ASSERT_TRUE(store.rename_preset("a/b", "a:b").has_value());
  // The preset may keep its own file when only the name inside changes. The same target was
  // refused for "Warm" above, because there the file belonged to another preset.
  EXPECT_EQ(nlohmann::json::parse(pm_test::read_file(store.folder / "a_b.json"))["name"], "a:b");

  Presets again;
  again.folder = store.folder;
  again.load_presets();
  std::vector<std::string> read;
  for (const Preset &p : again.presets) read.push_back(p.name);
  // The broken Stray.json is still on disk and is skipped. The renaming store's list must equal
  // this fresh reading, so a rename also moves the entry to its sorted place.
  EXPECT_EQ(read, (std::vector<std::string>{"Cold", "a:b", "sunset"}));
  EXPECT_EQ(names(), read);
  EXPECT_EQ(again.find("sunset")->adjustments.m_modified_groups, groups::EXPOSURE | groups::SATURATION);
}

TEST_F(PresetsTest, DeleteMessages) {
  ASSERT_TRUE(store.save_preset("Warm", warm(), 0).has_value());
  ASSERT_TRUE(store.save_preset("Cold", warm(), 0).has_value());
  corvane::Result<void> unknown = store.delete_preset("Hot");
  ASSERT_TRUE(unknown.is_error());
  EXPECT_EQ(unknown.error().message, "Preset not found: Hot");
  EXPECT_EQ(unknown.error().code, Presets::NOT_FOUND);

  // The file is removed behind the store's back, so the list still has a preset that the disk no
  // longer has.
  std::filesystem::remove(store.folder / "Cold.json");
  corvane::Result<void> vanished = store.delete_preset("Cold");
  ASSERT_TRUE(vanished.is_error());
  EXPECT_EQ(vanished.error().message, "Preset file not found: " + (store.folder / "Cold.json").string());
  EXPECT_EQ(vanished.error().code, Presets::FILE_MISSING);

  // A folder of that name cannot be removed as a file.
  std::filesystem::remove(store.folder / "Cold.json");
  // The folder is given content because std::filesystem::remove would delete an empty folder
  // without complaint. That this delete gets as far as the file system also shows that the failed
  // one before left "Cold" in the list.
  std::filesystem::create_directories(store.folder / "Cold.json" / "x");
  corvane::Result<void> refused = store.delete_preset("Cold");
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().message, "Cannot delete preset: Cold");
  EXPECT_EQ(refused.error().code, Presets::FILE_SYSTEM);
  EXPECT_TRUE(refused.error().system_error);

  ASSERT_TRUE(store.delete_preset("Warm").has_value());
  EXPECT_FALSE(std::filesystem::exists(store.folder / "Warm.json"));
  EXPECT_EQ(store.find("Warm"), nullptr);
}

}  // namespace
}  // namespace pelmora::photo
