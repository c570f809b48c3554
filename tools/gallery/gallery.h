// The widget gallery: every widget of the toolkit on one page, for looking at both themes,
// for the window tests that drive it, and for the drawing benchmark.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "vunt/FileBrowser.h"
#include "vunt/Gui.h"
#include "vunt/Rectangle.h"

namespace gallery {

struct Options {
  std::function<void(const std::string &)> log;  // what the widgets report, one line each
  std::filesystem::path folder;                   // revealed in the file browser when set
  // Runs the file browser's explorations; synchronous on the UI thread when empty.
  std::function<void(vunt::FileSystemWorkerTask &)> runner;
  std::string theme = "modern", scheme = "dark";  // which the theme buttons show selected
};

struct Gallery {
  // Named widgets (the tests find them by name).
  std::map<std::string, vunt::Component *> widgets;
  vunt::FileBrowser *browser = nullptr;
  // A widget's rectangle in Gui coordinates (after a layout).
  vunt::Rectangle rect(const std::string &name) const;
  // "rect <name> x y w h" lines for every named widget, then "popup <i> x y w h" for each open
  // popup and "entry <i> x y w h" for the entries it lists.
  std::string describe(const vunt::Gui &gui) const;
};

// Builds the page as the Gui's root and returns its named parts. The page keeps `options`.
std::shared_ptr<Gallery> build(vunt::Gui &gui, Options options);

// The themes by name: "modern" or "blender", scheme "dark" or "light".
std::unique_ptr<vunt::Theme> make_theme(const std::string &name, const std::string &scheme);

}  // namespace gallery
