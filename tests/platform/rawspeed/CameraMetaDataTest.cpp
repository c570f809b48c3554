// The camera database reader: names, aliases, modes, crops, CFAs, sensor levels, matrices.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/rawspeed/CameraMetaData.h"
#include "platform/rawspeed/RawspeedException.h"

namespace rawspeed {
namespace {

// Two modes of one camera, one camera whose CFA is written as rows of letters, and one marked
// unsupported. Only the 14-bit entry has an alias and several sensor ranges, so the lookups can
// tell the two modes apart.
const char *const DATABASE = R"(<?xml version="1.0"?>
<Cameras>
  <Camera make="MAKER CORP" model="MAKER X1" mode="14bit-compressed">
    <ID make="Maker" model="X1">Maker X1</ID>
    <CFA width="2" height="2">
      <Color x="0" y="0">GREEN</Color><Color x="1" y="0">RED</Color>
      <Color x="0" y="1">BLUE</Color><Color x="1" y="1">GREEN</Color>
    </CFA>
    <Crop x="12" y="8" width="-40" height="0"/>
    <Sensor black="600" white="15000"/>
    <Sensor black="1024" white="16000" iso_min="6400"/>
    <Sensor black="800" white="15500" iso_list="1600 3200"/>
    <Aliases><Alias id="X1 Mark">MAKER X1 MARK</Alias></Aliases>
    <ColorMatrices><ColorMatrix planes="3">
      <ColorMatrixRow plane="0">7000 -1000 -500</ColorMatrixRow>
      <ColorMatrixRow plane="1">-3000 11000 2000</ColorMatrixRow>
      <ColorMatrixRow plane="2">-400 1500 6000</ColorMatrixRow>
    </ColorMatrix></ColorMatrices>
  </Camera>
  <Camera make="MAKER CORP" model="MAKER X1" mode="12bit-compressed">
    <ID make="Maker" model="X1">Maker X1</ID>
    <Sensor black="150" white="3900"/>
  </Camera>
  <Camera make="FUJI" model="FX">
    <CFA2 width="6" height="6">
      <ColorRow y="0">GBRGRB</ColorRow><ColorRow y="1">RGGBGG</ColorRow><ColorRow y="2">BGGRGG</ColorRow>
      <ColorRow y="3">GRBGBR</ColorRow><ColorRow y="4">BGGRGG</ColorRow><ColorRow y="5">RGGBGG</ColorRow>
    </CFA2>
  </Camera>
  <Camera make="OLD" model="Refused" supported="no"/>
</Cameras>)";

TEST(CameraMetaData, LooksUpByFileNamesModesAndAliases) {
  const CameraMetaData meta = CameraMetaData::fromString(DATABASE);
  // Each mode is an entry of its own, and the alias adds none.
  EXPECT_EQ(meta.size(), 4u);
  const Camera *c14 = meta.getCamera("MAKER CORP", "MAKER X1", "14bit-compressed");
  const Camera *c12 = meta.getCamera("MAKER CORP", "MAKER X1", "12bit-compressed");
  ASSERT_NE(c14, nullptr);
  ASSERT_NE(c12, nullptr);
  EXPECT_NE(c14, c12);
  // A mode that is asked for must exist: there is no falling back to another mode of the same
  // camera. Leaving the mode out accepts any of them.
  EXPECT_EQ(meta.getCamera("MAKER CORP", "MAKER X1", "uncompressed"), nullptr);
  EXPECT_EQ(meta.getCamera("MAKER CORP", "MAKER X1 MARK", "14bit-compressed"), c14);
  EXPECT_EQ(meta.getCamera(" MAKER CORP ", "MAKER X1 ", "14bit-compressed"), c14);  // padded EXIF text
  EXPECT_NE(meta.getCamera("MAKER CORP", "MAKER X1"), nullptr);  // any mode
  EXPECT_EQ(meta.getCamera("MAKER CORP", "MAKER X2"), nullptr);
  EXPECT_EQ(c14->canonical_id, "Maker X1");
  // Canonical names find the entries of all modes. The alias belongs to the 14-bit entry alone, so
  // its canonical name, the id attribute, finds one entry and not two.
  EXPECT_EQ(meta.getCanonicalCameras("Maker", "X1").size(), 2u);
  EXPECT_EQ(meta.getCanonicalCameras("Maker", "X1 Mark").size(), 1u);
  EXPECT_TRUE(meta.getCanonicalCameras("Maker", "X9").empty());
  // An unsupported camera is still found; the caller has to ask supported() to learn that it is
  // refused.
  EXPECT_FALSE(meta.getCamera("OLD", "Refused", "")->supported());
}

TEST(CameraMetaData, CropCfaSensorAndMatrixOfAnEntry) {
  const CameraMetaData meta = CameraMetaData::fromString(DATABASE);
  const Camera &c = *meta.getCamera("MAKER CORP", "MAKER X1", "14bit-compressed");
  EXPECT_EQ(c.cropPos, iPoint2D(12, 8));
  EXPECT_EQ(c.cropSize, iPoint2D(-40, 0));  // counted from the far edges
  ASSERT_EQ(c.cfa.getSize(), iPoint2D(2, 2));
  EXPECT_EQ(c.cfa.getColorAt(1, 0), CFAColor::RED);
  EXPECT_EQ(c.cfa.getColorAt(0, 1), CFAColor::BLUE);
  // Coordinates wrap in both directions: (-1, 2) in a 2 x 2 pattern is (1, 0), which is red. A
  // plain % would give -1 for the column.
  EXPECT_EQ(c.cfa.getColorAt(-1, 2), CFAColor::RED);  // wraps
  ASSERT_EQ(c.color_matrix.size(), 9u);
  // The matrix is stored row by row, so index 4 is the middle value of plane 1. Values are in
  // ten-thousandths: 11000 / 10000 = 1.1.
  EXPECT_EQ(c.color_matrix[4].num, 11000);
  EXPECT_EQ(c.color_matrix[4].den, 10000);

  struct Case {
    int iso, black, white;
  };
  // The entry without ISO limits also fits every value here and comes first in the file, yet it is
  // used only when no other matches, as for 100. 1600 and 3200 are in the list, and 6400 is the
  // inclusive lower end of a range open at the top, so 25600 gets 1024 as well.
  for (const Case &k : {Case{100, 600, 15000}, Case{1600, 800, 15500}, Case{3200, 800, 15500},
                        Case{6400, 1024, 16000}, Case{25600, 1024, 16000}}) {
    SCOPED_TRACE(k.iso);
    const CameraSensorInfo *s = c.getSensorInfo(k.iso);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->blackLevel, k.black);
    EXPECT_EQ(s->whiteLevel, k.white);
  }
  const Camera &fx = *meta.getCamera("FUJI", "FX", "");
  ASSERT_EQ(fx.cfa.getSize(), iPoint2D(6, 6));
  EXPECT_EQ(fx.cfa.getColorAt(2, 0), CFAColor::RED);
  // An entry without sensor data gives null, which callers must check before they read a level.
  EXPECT_EQ(fx.getSensorInfo(100), nullptr);
}

TEST(CameraMetaData, UnreadableDatabasesThrowItsOwnException) {
  // These fail at different stages: no document, broken XML, a wrong root, then values that parse
  // but make no sense, such as a column outside the pattern or a row of three letters for a width
  // of six. The 100000 x 100000 pattern would have 10^10 cells, more than 32 bits can count.
  const char *bad[] = {
      "",
      "<Cameras><Camera make='a' model='b'>",  // not closed
      "<NotCameras/>",
      "<Cameras><Camera make='a' model='b'><CFA width='2' height='2'><Color x='5' y='0'>RED</Color></CFA></Camera></Cameras>",
      "<Cameras><Camera make='a' model='b'><CFA width='2' height='2'><Color x='0' y='0'>PINK</Color></CFA></Camera></Cameras>",
      "<Cameras><Camera make='a' model='b'><CFA2 width='6' height='6'><ColorRow y='0'>RGB</ColorRow></CFA2></Camera></Cameras>",
      "<Cameras><Camera make='a' model='b'><CFA width='100000' height='100000'/></Camera></Cameras>",
      "<Cameras><Camera make='a' model='b'><ColorMatrices><ColorMatrix planes='9'/></ColorMatrices></Camera></Cameras>",
  };
  for (const char *xml : bad) {
    SCOPED_TRACE(xml);
    EXPECT_THROW(CameraMetaData::fromString(xml), CameraMetadataException);
  }
  // A file that cannot be opened is checked for RawspeedException, not for the exception of the
  // parse errors above.
  EXPECT_THROW(CameraMetaData("/nonexistent/cameras.xml"), RawspeedException);
}

TEST(CameraMetaData, ReadsTheFetchedDatabase) {
  const std::string path = std::string(PM_SOURCE_DIR) + "/res/corvane/cameras.xml";
  // The database is not needed to run the tests, so its absence skips this one instead of failing
  // it.
  if (!std::ifstream(path)) GTEST_SKIP() << "no " << path << " (scripts/setup.sh fetches it)";
  const CameraMetaData meta(path.c_str());
  EXPECT_GT(meta.size(), 1000u);
  const Camera *d850 = meta.getCamera("NIKON CORPORATION", "NIKON D850", "14bit-compressed");
  ASSERT_NE(d850, nullptr);
  EXPECT_EQ(d850->getSensorInfo(100)->whiteLevel, 15520);
  // A camera sold under another name leads to the entry that lists it as an alias, and
  // canonical_id then gives the main name.
  const auto kiss = meta.getCanonicalCameras("Canon", "EOS Kiss X4");
  ASSERT_FALSE(kiss.empty());
  EXPECT_EQ(kiss.front()->canonical_id, "Canon EOS 550D");
}

}  // namespace
}  // namespace rawspeed
