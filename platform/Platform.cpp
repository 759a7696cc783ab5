// SPDX-License-Identifier: MIT
#include "platform/Platform.h"

#include <cstdlib>

namespace {

constexpr const char* kNoSharedImages = "QT_XCB_NO_MITSHM";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<TPlatform> MakePlatform(const QString& platformName) {
  if (platformName == QLatin1String("xcb")) return MakeX11Platform();
  return MakeNullPlatform();
}

void PreferX11Platform() {
  // Wayland stays the fallback: a stale DISPLAY must not keep the meter from
  // starting on the desktop that is there.
  if (Set("WAYLAND_DISPLAY") && Set("DISPLAY") && std::getenv("QT_QPA_PLATFORM") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
}

TNoSharedImages::TNoSharedImages() : FSet(std::getenv(kNoSharedImages) == nullptr) {
  if (FSet) ::setenv(kNoSharedImages, "1", 1);
}

void TNoSharedImages::Release() {
  if (FSet) ::unsetenv(kNoSharedImages);
  FSet = false;
}

std::string PlacementNote(const QString& platformName) {
  // "wayland", "wayland-egl", "wayland-brcm": Qt's names for its Wayland plugins.
  if (!platformName.startsWith(QLatin1String("wayland"))) return {};
  return "Zindrel: the saved position cannot be applied on Wayland, where the compositor "
         "places windows";
}
