// The window procedure's paint message: the window shows the screen surface
// again, unless painting is suppressed (while a video owns the window).
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/graphics.h"
#include "platform/headless/headless.h"
#include "shell/process_resources.h"
#include "shell/shell.h"

namespace {

// Each case gives the test's name suffix, the value put into paintSuppressed, and whether the
// headless picture should match the screen bytes after the paint message.
struct PaintCase {
  const char* name;
  int suppressed;
  bool painted;
};

class WindowPaint : public ::testing::TestWithParam<PaintCase> {};

// A fresh engine, a 640x480 window and its screen surfaces are built, the screen image is filled
// with a pattern, and one paint message is sent.
TEST_P(WindowPaint, CopiesTheWholeScreenUnlessSuppressed) {
  headlessReset();
  discardEngine();
  theEngine = new Engine();
  theEngine->instanceMutex = -1;
  theEngine->screenWidth = 640;
  theEngine->screenHeight = 480;
  platformCreateWindow(640, 480);
  createScreenSurfaces();
  std::vector<uint8_t>& screen = theEngine->screenImage.image.bits;
  // The pattern 1, 14, 27, … makes neighbouring bytes differ, so bytes copied to the wrong place
  // show up in the comparison.
  for (size_t i = 0; i < screen.size(); i++) screen[i] = (uint8_t)(i * 13 + 1);
  theEngine->paintSuppressed = GetParam().suppressed;
  windowProc(PlatformMessage{MSG_PAINT, 0, 0, 0});
  // Only the first screen.size() bytes of the picture are compared.
  ASSERT_GE(headless.picture.size(), screen.size());
  bool same = memcmp(headless.picture.data(), screen.data(), screen.size()) == 0;
  EXPECT_EQ(same, GetParam().painted);
  // The message is recorded whether or not painting was suppressed.
  EXPECT_EQ(theEngine->lastMessage, (uint32_t)MSG_PAINT);
}

INSTANTIATE_TEST_SUITE_P(Paint, WindowPaint,
                         ::testing::Values(PaintCase{"Painted", 0, true}, PaintCase{"Suppressed", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
