// Shader files with `#include` lines: texts spliced from the same folder, and the errors of
// a missing, malformed, recursive or too deeply nested include.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "corvane/gpu/ShaderFile.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Writes small shader files into a temporary folder and compares the text the loader makes of
// them, or the error it returns. write() empties the folder, fills it with the given files and
// makes it the shader root, so it comes before any load and may be called repeatedly within a
// test. Broken input is judged against the error of a shader that is simply absent: category and
// message have to match it. The no-op renderer is started so that a loaded block can be turned
// into a shader handle.
class ShaderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bgfx::Init init;
    init.type = bgfx::RendererType::Noop;
    ASSERT_TRUE(bgfx::init(init));
    dir_ = fs::path(testing::TempDir()) / "pm_shader_file";
  }
  void TearDown() override {
    corvane::gpu::set_shader_root("");
    bgfx::shutdown();
    fs::remove_all(dir_);
  }
  void write(const Files &files) {
    // A file left from an earlier case could satisfy an include that the next case expects to be
    // missing.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "glsl");
    // The temporary stream is closed at the end of each statement, so the files are complete
    // before anything loads them.
    for (const auto &[name, text] : files) std::ofstream(dir_ / "glsl" / name) << text;
    corvane::gpu::set_shader_root(dir_.string());
  }
  fs::path dir_;
};

TEST_F(ShaderFileTest, IncludeLinesAreReplacedByTheirFiles) {
  // Blanks around the # and at the line's end are accepted. The text of body.glsl has no final
  // newline, and the expected result shows one added, since "body 2" and "end" would otherwise run
  // together; inner.glsl has its own and gets no second one.
  write({{"top.bin", "#version 450 core\n#define V 2\n  #  include \"body.glsl\"  \nend\n"},
         {"body.glsl", "body 1\n#include \"inner.glsl\"\nbody 2"},
         {"inner.glsl", "inner\n"},
         {"other.bin", "#include <not_ours>\n// #include \"commented.glsl\"\n"}});
  const corvane::Result<std::string> top = corvane::gpu::load_shader_text("top.bin");
  ASSERT_TRUE(top.has_value()) << top.error().to_string();
  EXPECT_EQ(top.value(), "#version 450 core\n#define V 2\nbody 1\ninner\nbody 2\nend\n");
  // Only a line that is just an include of a quoted name is one.
  const corvane::Result<std::string> other = corvane::gpu::load_shader_text("other.bin");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other.value(), "#include <not_ours>\n// #include \"commented.glsl\"\n");
  // The block for the graphics layer ends in one 0 byte.
  const corvane::Result<const bgfx::Memory *> mem = corvane::gpu::load_shader_file("top.bin");
  ASSERT_TRUE(mem.has_value());
  EXPECT_EQ(mem.value()->size, top.value().size() + 1);
  EXPECT_EQ(mem.value()->data[mem.value()->size - 1], 0);
  const bgfx::ShaderHandle shader = bgfx::createShader(mem.value());
  ASSERT_TRUE(bgfx::isValid(shader));
  bgfx::destroy(shader);
  // The new line goes in after #version, which GLSL requires to come before any other directive.
  EXPECT_EQ(corvane::gpu::insert_shader_lines(top.value(), "#define X 1"),
            "#version 450 core\n#define X 1\n#define V 2\nbody 1\ninner\nbody 2\nend\n");
}

TEST_F(ShaderFileTest, BrokenIncludesAreTheErrorOfAMissingShader) {
  write({{"present.bin", "x\n"}});
  const corvane::Result<std::string> missing_shader = corvane::gpu::load_shader_text("absent.bin");
  ASSERT_TRUE(missing_shader.is_error());
  // deep.bin includes d0, and each file includes the next. With a bound of 2, the chain would be
  // d0, d1, d2 and the leaf d3: four nested includes, two more than allowed.
  std::string deep = "#include \"d0.glsl\"\n";
  Files chain = {{"deep.bin", deep}};
  for (int i = 0; i <= corvane::gpu::k_max_shader_include_depth; ++i) {
    chain["d" + std::to_string(i) + ".glsl"] = "#include \"d" + std::to_string(i + 1) + ".glsl\"\n";
  }
  chain["d" + std::to_string(corvane::gpu::k_max_shader_include_depth + 1) + ".glsl"] = "leaf\n";
  // Made beside the files: a folder, a FIFO (opened by a plain fopen it would wait for a writer).
  const auto folder = [](const fs::path &glsl) { fs::create_directory(glsl / "sub"); };
  const auto fifo = [](const fs::path &glsl) { ASSERT_EQ(mkfifo((glsl / "pipe").c_str(), 0600), 0); };
  const std::string big(1u << 20, 'x');
  std::string bomb;
  // One include more than the whole division gives, so the total passes the bound even when it is
  // a multiple of 1 MiB. The nesting is just one level deep, which leaves the size as the reason
  // to fail.
  for (uint64_t i = 0; i <= corvane::gpu::k_max_shader_bytes / big.size(); ++i) bomb += "#include \"big.glsl\"\n";
  // Where a case is about syntax, the file it seems to name exists, so a lenient parser would load
  // it and fail the test. The NUL cases pass their length (20 and 19) because a plain literal
  // would end at the NUL; a name cut off there would find the file "a".
  const struct {
    const char *name;
    Files files;
    std::function<void(const fs::path &)> extra;
  } cases[] = {
      {"missing include", {{"top.bin", "a\n#include \"absent.glsl\"\n"}}},
      {"missing nested include", {{"top.bin", "#include \"mid.glsl\"\n"}, {"mid.glsl", "#include \"absent.glsl\"\n"}}},
      {"empty include", {{"top.bin", "#include \"empty.glsl\"\n"}, {"empty.glsl", ""}}},
      {"include of itself", {{"top.bin", "#include \"top.bin\"\n"}}},
      {"two files including each other", {{"top.bin", "#include \"a.glsl\"\n"}, {"a.glsl", "#include \"top.bin\"\n"}}},
      {"include out of the folder", {{"top.bin", "#include \"../glsl/top.bin\"\n"}}},
      {"include of the parent", {{"top.bin", "#include \"..\"\n"}}},
      {"include of the folder itself", {{"top.bin", "#include \".\"\n"}}},
      {"include of a folder in it", {{"top.bin", "#include \"sub\"\n"}}, folder},
      {"include of a FIFO", {{"top.bin", "#include \"pipe\"\n"}}, fifo},
      {"absolute include", {{"top.bin", "#include \"/etc/hostname\"\n"}}},
      {"name starting with a NUL", {{"top.bin", std::string("#include \"\0top.bin\"\n", 20)}}},
      {"name with a NUL inside", {{"top.bin", std::string("#include \"a\0.glsl\"\n", 19)}, {"a", "a\n"}}},
      {"empty name", {{"top.bin", "#include \"\"\n"}}},
      {"unterminated name", {{"top.bin", "#include \"a.glsl\n"}, {"a.glsl", "a\n"}}},
      {"text after the name", {{"top.bin", "#include \"a.glsl\" b\n"}, {"a.glsl", "a\n"}}},
      {"expansion past the size bound", {{"top.bin", bomb}, {"big.glsl", big}}},
      {"chain deeper than the bound", chain},
  };
  for (const auto &c : cases) {
    write(c.files);
    // Comes after write(), which would delete the extra entry. Most cases leave the function
    // empty, and calling an empty std::function throws.
    if (c.extra) c.extra(dir_ / "glsl");
    // The chain has no top.bin and starts at deep.bin.
    const char *top = c.files.count("top.bin") ? "top.bin" : "deep.bin";
    // Declared outside the macro below, whose block would otherwise end its scope; the initial
    // error is just a placeholder.
    corvane::Result<std::string> text = corvane::Error();
    ASSERT_NO_THROW(text = corvane::gpu::load_shader_text(top)) << c.name;
    ASSERT_TRUE(text.is_error()) << c.name;
    EXPECT_STREQ(text.error().category, missing_shader.error().category) << c.name;
    EXPECT_EQ(text.error().message, missing_shader.error().message) << c.name;
    EXPECT_TRUE(corvane::gpu::load_shader_file(top).is_error()) << c.name;
  }
  // A chain as deep as the bound still loads.
  chain["d" + std::to_string(corvane::gpu::k_max_shader_include_depth - 1) + ".glsl"] = "leaf\n";
  // The shortened chain ends at the bound: with a bound of 2, d0 includes the leaf d1. The deeper
  // files are still written, but nothing reaches them.
  write(chain);
  const corvane::Result<std::string> at_bound = corvane::gpu::load_shader_text("deep.bin");
  ASSERT_TRUE(at_bound.has_value());
  EXPECT_EQ(at_bound.value(), "leaf\n");
}

}  // namespace
