// SPDX-License-Identifier: MIT
#include "app/TickTimer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QWidget>
#include <stdexcept>

#include "ui/MessageBox.h"

namespace {

// A failing step is told in one box over the owner; steps asked for while
// the box is open do not run, and once it is closed the next tick runs the
// step again.
TEST(TickTimer, AFailingStepShowsOneBoxAtATime) {
  QWidget owner;
  int steps = 0;
  TTickTimer timer(&owner, [&steps] {
    ++steps;
    throw std::runtime_error("読めません");
  });
  QStringList boxes;
  const auto old = ZDMessageBox::SetPresenter(
      [&](QWidget* parent, ZDMessageBox::TKind, const QString&, const QString& text) {
        boxes << text;
        EXPECT_EQ(parent, &owner);
        if (boxes.size() > 1) return;
        timer.Step();
        timer.Step();
      });
  timer.Step();
  EXPECT_EQ(steps, 1);
  ASSERT_EQ(boxes, QStringList{QStringLiteral("読めません")});

  timer.setInterval(10);
  QSignalSpy ticks(&timer, &QTimer::timeout);
  timer.start();
  ASSERT_TRUE(ticks.wait());
  timer.stop();
  ZDMessageBox::SetPresenter(old);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(boxes.size(), 2);
}

}  // namespace
