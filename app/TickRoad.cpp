// SPDX-License-Identifier: MIT
#include "app/TickRoad.h"

#include <QEvent>
#include <QMetaObject>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Platform.h"
#include "tick/TickLock.h"
#include "ui/MessageBox.h"
#include "ui/Translations.h"

namespace {

bool ThreadWanted() {
  const char* wanted = std::getenv("ZINDREL_TICK_THREAD");
  return wanted == nullptr || std::strcmp(wanted, "0") != 0;
}

}  // namespace

TTickRoad::TTickRoad(QWidget* window, TPlatform& platform, TMeterTick& tick, QTimer* timer,
                     THooks hooks)
    : FWindow(window),
      FPlatform(platform),
      FTimer(timer),
      FHooks(std::move(hooks)),
      FPort(ThreadWanted() ? FPlatform.MakeFramePort() : nullptr) {
  if (FPort == nullptr) return;
  TThreadTick::THooks thread{
      .Sampled = FHooks.Sampled,
      // Queued to this object: dropped once it is gone.
      .Post =
          [this](TTickNews news) {
            QMetaObject::invokeMethod(
                this, [this, news = std::move(news)] { FHooks.Show(news); }, Qt::QueuedConnection);
          },
      // One failure, one box, as on Qt's road; the ticks go on once it is closed.
      .Failed =
          [this](std::exception_ptr error) {
            QMetaObject::invokeMethod(
                this,
                [this, error] {
                  try {
                    std::rethrow_exception(error);
                  } catch (const std::exception& e) {
                    ZDMessageBox::ShowError(FWindow, ErrorText(e));
                  } catch (...) {
                  }
                  FThread->Resume();
                },
                Qt::QueuedConnection);
          },
  };
  FThread = std::make_unique<TThreadTick>(tick, *FPort, std::move(thread));
  if (!FThread->Start()) {
    FThread.reset();
    return;
  }
  FWindow->installEventFilter(this);
  Watch();
}

// The thread goes first: it may be in a tick that uses the port.
TTickRoad::~TTickRoad() {
  FThread.reset();
}

void TTickRoad::Watch() {
  if (QWindow* window = FWindow->windowHandle()) window->installEventFilter(this);
}

void TTickRoad::Start() {
  FRunning = true;
  if (FThread == nullptr) return FTimer->start();
  Reconsider();
}

void TTickRoad::Stop() {
  FRunning = false;
  FTimer->stop();
  if (FThread != nullptr) FThread->Stop();
}

void TTickRoad::SetInterval(int intervalMs) {
  FTimer->setInterval(intervalMs);
  if (FThread != nullptr) FThread->SetInterval(intervalMs);
}

bool TTickRoad::OnThread() const {
  return FThread != nullptr && FThread->Ticking();
}

void TTickRoad::Painted() {
  if (FThread != nullptr) FThread->Painted();
}

void TTickRoad::ForgetActivity() {
  if (FThread != nullptr) FThread->ForgetActivity();
}

std::uint64_t TTickRoad::ThreadSteps() const {
  return FThread != nullptr ? FThread->Steps() : 0;
}

void TTickRoad::WindowChanged() {
  if (FThread == nullptr || FPending) return;
  FPending = true;
  // Read after Qt has handled the event: an expose's state is then the window's.
  QMetaObject::invokeMethod(
      this, [this] { Reconsider(); }, Qt::QueuedConnection);
}

void TTickRoad::Reconsider() {
  FPending = false;
  if (!FRunning || FThread == nullptr) return;
  Watch();
  const std::uint32_t window =
      FWindow->isVisible() && FHooks.Zoom() == 1 ? FPlatform.DirectWindow(FWindow) : 0;
  const TTickLock lock;
  if (FThread->Aim(window)) {
    FTimer->stop();
  } else if (!FTimer->isActive()) {
    FTimer->start();
  }
}

bool TTickRoad::eventFilter(QObject* watched, QEvent* event) {
  // The native window is going (the stay-on-top flag re-creates it): no put
  // may reach it from here on, so the ticks go Qt's way until the new one.
  if (event->type() == QEvent::PlatformSurface && FThread != nullptr &&
      static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
    const TTickLock lock;
    FThread->Aim(0);
    if (FRunning && !FTimer->isActive()) FTimer->start();
  }
  switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::PlatformSurface:
      WindowChanged();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
