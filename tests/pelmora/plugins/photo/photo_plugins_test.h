// A real Application with a folder of N placeholder photos opened as its sequence.
#pragma once

#include <fstream>
#include <string>

#include "app_test.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

class PhotoPluginsTest : public AppTest {
 protected:
  // Files that are no photos: their loading fails, which these plugins never look at.
  void open_photos(int n) {
    const auto folder = root / "photos";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "p%02d.nef", i);
      std::ofstream(folder / name, std::ios::binary) << std::string(20000, '\0');
    }
    app->open_path(folder);
    ASSERT_TRUE(app->sequence);
    if (app->sequence->filtered.empty()) app->sequence->update_filtered();
    ASSERT_EQ(app->sequence->filtered.size(), size_t(n));
  }
  const std::shared_ptr<photo::Edit> &edit(int i) { return app->sequence->filtered[size_t(i)]; }
  // Owned by the Application, which saves the settings a plugin registers before it goes.
  template <typename T>
  T &add() {
    app->plugins.push_back(std::make_unique<T>(app.get()));
    return static_cast<T &>(*app->plugins.back());
  }
};

}  // namespace pelmora
