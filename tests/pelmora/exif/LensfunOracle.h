// The lens tests' oracle: Debian's lens data loaded by us and by liblensfun (test-only), once per suite.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <lensfun.h>

#include "LensFunFixture.h"
#include "pelmora/exif/LensFunDatabase.h"

namespace pm_test {

class LensfunOracle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = debian_database();
    if (folder.empty()) return;
    ours = std::make_unique<pelmora::LensFunDatabase>(std::move(pelmora::load_lensfun_database(folder).value()));
    theirs = std::make_unique<lfDatabase>();
    theirs->LoadDirectory(folder.c_str());
  }
  static void TearDownTestSuite() {
    ours.reset();
    theirs.reset();
  }
  void SetUp() override {
    if (folder.empty()) GTEST_SKIP() << "Debian's lensfun data is not installed";
  }
  static const pelmora::LensFunLens *our_lens(std::string_view model) {
    for (const pelmora::LensFunLens &l : ours->lenses)
      if (l.model == model) return &l;
    return nullptr;
  }
  // The same model can be there twice, calibrated at two crop factors.
  static const lfLens *their_lens(const pelmora::LensFunLens &mine) {
    for (const lfLens *const *l = theirs->GetLenses(); l && *l; ++l)
      if (mine.model == (*l)->Model && mine.crop_factor == (*l)->CropFactor) return *l;
    return nullptr;
  }

  static inline std::filesystem::path folder;
  static inline std::unique_ptr<pelmora::LensFunDatabase> ours;
  static inline std::unique_ptr<lfDatabase> theirs;
};

}  // namespace pm_test
