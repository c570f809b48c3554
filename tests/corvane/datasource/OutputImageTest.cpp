// Level-0 output buffers: sizes from a file that the pipelines cannot take are
// refused before anything is allocated.
#include <gtest/gtest.h>

#include "RawTestSupport.h"
#include "corvane/datasource/OutputImage.h"

namespace corvane::ds {
namespace {

TEST(OutputImage, SizesThePipelinesCannotTakeAreAnError) {
  struct Case {
    int32_t w, h;
    bool ok;
  };
  // 2^31 - 1 bytes at most: 30000 x 30000 x 3 is past 2^31 elements, 20000 x
  // 20000 x 3 past 2^31 bytes.
  for (const Case &c : {Case{30000, 30000, false}, Case{20000, 20000, false}, Case{65535, 1, true}, Case{128, 96, true}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    for (auto allocate : {&allocate_output, &allocate_host_output}) {
      auto image = allocate(c.w, c.h, "rawspeed");
      ASSERT_EQ(image.has_value(), c.ok);
      if (c.ok) {
        EXPECT_NE(image.value().data(), nullptr);
        EXPECT_EQ(pm_test::width_of(image.value()), c.w);
        continue;
      }
      EXPECT_STREQ(image.error().category, "rawspeed");
      EXPECT_EQ(image.error().message, "image too large");
      EXPECT_EQ(image.error().code, halide_error_code_buffer_allocation_too_large);
    }
  }
}

}  // namespace
}  // namespace corvane::ds
