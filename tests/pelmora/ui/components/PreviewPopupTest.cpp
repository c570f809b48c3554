// The preview popup: the window dimmed whole and the hint 30 units below the centred image.
#include <gtest/gtest.h>

#include "pelmora/ui/components/PreviewPopup.h"
#include "platform/vg/command.h"
#include "vunt/Image.h"
#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

// Checks the hint's position as plain arithmetic over several image heights, then draws a real
// popup and searches the recorded commands for a rectangle as large as the window.
TEST(PreviewPopupTest, TheHintStaysBelowTheImageAndTheDimCoversTheWindow) {
  for (float h : {0.0f, 120.0f, 600.0f, 2000.0f}) {
    const vunt::vec2 c = PreviewPopup::hint_centre(1200, 800, h);
    EXPECT_EQ(c.x, 600);
    // (800 + h) / 2 is the lower edge of a centred image: height 600 ends at 700, hint at 730.
    // Height 2000 puts the hint at 1430, below the window, and it is not pulled back.
    EXPECT_EQ(c.y - (800 + h) / 2, 30) << "image height " << h;
  }
  vunt_test::WidgetFixture f;
  f.gui.set_root_size({1200, 800});
  auto popup = std::make_unique<PreviewPopup>();
  popup->image->size = {64, 48};
  PreviewPopup *p = static_cast<PreviewPopup *>(f.gui.add_popup(std::move(popup)));
  EXPECT_TRUE(p->popup_flags & vunt::Popup::CLOSE_ON_OUTSIDE);
  f.ctx.begin_frame();
  f.gui.draw(f.ctx);
  bool dimmed = false;
  // The dim may be on any of these five layers; only its width and height are compared.
  for (int layer = 0; layer < 5; ++layer)
    for (const vg::Command &c : f.commands(layer, 0))
      if (c.type == vg::CommandType::Rect && c.f[2] == 1200 && c.f[3] == 800) dimmed = true;
  EXPECT_TRUE(dimmed);
}

}  // namespace
}  // namespace pelmora::ui::components
