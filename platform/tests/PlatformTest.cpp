// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/x11/X11Frame.h"

namespace {

// The X11 platform is preferred where a Wayland session also offers X11,
// with Wayland as the fallback (a stale DISPLAY must not stop the meter);
// the user's own choice, even an empty one, is never touched.
struct TPlatformCase {
  const char* Name;
  const char* Wayland;  // nullptr: unset
  const char* Display;
  const char* Chosen;
  const char* Expected;
};

class PreferX11 : public testing::TestWithParam<TPlatformCase> {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      FSaved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
      Set(kNames[i], FSaved[i] ? FSaved[i]->c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"};

 private:
  std::vector<std::optional<std::string>> FSaved;
};

TEST_P(PreferX11, SetsThePlatformOnlyWhereBothAreOfferedAndNoneWasChosen) {
  const TPlatformCase& c = GetParam();
  Set("WAYLAND_DISPLAY", c.Wayland);
  Set("DISPLAY", c.Display);
  Set("QT_QPA_PLATFORM", c.Chosen);
  PreferX11Platform();
  const char* now = std::getenv("QT_QPA_PLATFORM");
  if (c.Expected == nullptr)
    EXPECT_EQ(now, nullptr);
  else
    EXPECT_STREQ(now, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferX11,
    testing::Values(TPlatformCase{"WaylandWithXWayland", "wayland-0", ":0", nullptr, "xcb;wayland"},
                    TPlatformCase{"WaylandAlone", "wayland-0", nullptr, nullptr, nullptr},
                    TPlatformCase{"X11Alone", nullptr, ":0", nullptr, nullptr},
                    TPlatformCase{"EmptyDisplay", "wayland-0", "", nullptr, nullptr},
                    TPlatformCase{"UsersChoiceKept", "wayland-0", ":0", "wayland", "wayland"},
                    TPlatformCase{"UsersEmptyChoiceKept", "wayland-0", ":0", "", ""}),
    [](const testing::TestParamInfo<TPlatformCase>& info) { return info.param.Name; });

}  // namespace

namespace {

// Wayland lets no client place its window: there, and only there, the meter
// says once that its saved position is not applied.
TEST(PlacementNote, IsGivenOnWaylandPlatformsOnly) {
  const struct {
    const char* Platform;
    bool Told;
  } cases[] = {
      {"wayland", true}, {"wayland-egl", true}, {"xcb", false}, {"offscreen", false}, {"", false}};
  for (const auto& c : cases) {
    const std::string note = PlacementNote(QString::fromLatin1(c.Platform));
    EXPECT_EQ(!note.empty(), c.Told) << c.Platform;
    if (c.Told) {
      EXPECT_NE(note.find("position"), std::string::npos) << note;
    }
    EXPECT_EQ(note.find('\n'), std::string::npos) << "one line";
  }
}

// The box sent past Qt must lie inside the frame it is read from: a row
// below the frame's last would be read from beyond its pixels.
TEST(X11Frame, PutsOnlyABoxInsideTheFrame) {
  struct TBoxCase {
    const char* Name;
    int Left, Top, Width, Height;
    bool Fits;
  };
  // A frame of 40 x 20 pixels.
  const TBoxCase cases[] = {
      {"whole frame", 0, 0, 40, 20, true},
      {"last row", 5, 19, 10, 1, true},
      {"one row too tall", 0, 0, 40, 21, false},
      {"starts on the row below", 0, 20, 1, 1, false},
      {"bottom row past the end", 0, 15, 1, 6, false},
      {"one column too wide", 1, 0, 40, 1, false},
      {"empty", 0, 0, 0, 0, false},
      {"negative top", 0, -1, 1, 1, false},
      {"sum past INT_MAX", 0, 2, 1, 2147483647, false},
  };
  for (const TBoxCase& c : cases)
    EXPECT_EQ(PutBoxFits(40, 20, c.Left, c.Top, c.Width, c.Height), c.Fits) << c.Name;
}

// Where the X server is not there (offscreen here, as on Wayland) neither
// implementation sends anything: the window takes Qt's road.
TEST(Platform, PutsNothingWithoutAnXServer) {
  QWidget widget;
  widget.resize(40, 20);
  widget.show();
  const std::vector<std::uint32_t> frame(40 * 20, 0x123456u);
  for (const auto& platform : {MakePlatform(QStringLiteral("offscreen")),
                               MakePlatform(QStringLiteral("wayland")), MakeX11Platform()}) {
    platform->WindowShown(&widget);
    EXPECT_FALSE(platform->PutFrame(&widget, frame.data(), 40, 20, 0, 0, 40, 20));
  }
}

}  // namespace
