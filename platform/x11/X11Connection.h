// SPDX-License-Identifier: MIT
#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>

// The application's connection to the X server; nullptr on any other platform.
inline xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}
