// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

// Whole-number zoom of the skin's pixels: each skin pixel shows as
// Zoom x Zoom pixels of the desktop, copied, never blended.
inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 4;

// The zoom when none is set. Qt already shows each desktop pixel as the
// screen's device pixel ratio in device pixels (a 2x screen, QT_SCALE_FACTOR),
// so zoom 1 gives a skin pixel that many device pixels; more would scale twice.
inline constexpr int kDefaultZoom = 1;

// A zoom setting made usable: 0 and below stand for the default (0), above
// kMaxZoom is kMaxZoom.
int ClampZoomSetting(int zoom);

// Device pixels per skin pixel: zoom times the device pixel ratio, made a
// whole number (the nearest, at least 1). At a ratio of 1.5 a pixel of 1.5
// device pixels would give strokes of uneven width; 2 keeps them even.
int DeviceZoom(int zoom, qreal ratio);
// Whether zoom at ratio is whole already: the window's own pixels then hold
// whole skin pixels, and no rounding is needed.
bool WholeZoom(int zoom, qreal ratio);
// The window's size (its own pixels) that shows skin at DeviceZoom,
// rounded up: a part of a pixel left over shows the frame's edge.
QSize ZoomedWindowSize(const QSize& skin, int zoom, qreal ratio);
// The window pixels that show a rectangle of skin pixels at ratio.
QRect ZoomRect(const QRect& skinRect, int zoom, qreal ratio);

// A rectangle of skin pixels as the window pixels that show it.
QRect ZoomRect(const QRect& skinRect, int zoom);
// The skin pixels that a rectangle of window pixels touches.
QRect UnzoomRect(const QRect& windowRect, int zoom);

// Paints the part of frame that shows in area (window pixels) at zoom,
// nearest-neighbour: each skin pixel lands on DeviceZoom whole device pixels
// whatever the painter's device pixel ratio.
void DrawZoomed(QPainter& painter, const QImage& frame, const QRect& area, int zoom);

// Paints what of area (window pixels) lies beyond the frame shown at zoom as
// the frame's edge drawn out: its last row downwards, its last column to the
// right, its corner pixel in the corner. A compositor may make the window
// larger than asked; the rest then shows no unpainted band and no seam.
void DrawBeyondFrame(QPainter& painter, const QImage& frame, const QRect& area, int zoom);
