// SPDX-License-Identifier: MIT
// The meter window's frame, zoom and place: what each tick repaints and
// shows in the tray, the zoom, dragging, and staying wholly on a screen.
#include "app/tests/MainWindowFixture.h"

namespace {

TEST_F(MainWindow, TheTrayGetsANewImageOnlyWhenTheActivityChanges) {
  auto window = Make();
  TTaskTrayIcon* tray = window->TrayIcon();
  const int before = tray->Requests().IconSets;
  // Ten idle ticks: the idle image once, on the first.
  for (int i = 0; i < 10; ++i) Tick(*window);
  EXPECT_EQ(tray->Requests().IconSets, before + 1);
  const qint64 idle = tray->Icon().cacheKey();
  EXPECT_NE(idle, QApplication::windowIcon().cacheKey());

  // Traffic both ways: one change; the same again: none.
  IfmeterFake_SetCounters(0, 1000, 1000);
  Tick(*window);
  IfmeterFake_SetCounters(0, 2000, 2000);
  Tick(*window);
  EXPECT_EQ(tray->Requests().IconSets, before + 2);
  // Incoming only: another image.
  IfmeterFake_SetCounters(0, 3000, 2000);
  Tick(*window);
  EXPECT_EQ(tray->Requests().IconSets, before + 3);
  EXPECT_NE(tray->Icon().cacheKey(), idle);
  EXPECT_EQ(tray->Requests().Delete, 0);
}

TEST_F(MainWindow, TheTrayTipTellsTheFiguresAndIsSetOnlyWhenItsTextChanges) {
  auto window = Make();
  TTaskTrayIcon* tray = window->TrayIcon();
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel"));
  Tick(*window);  // the first sample: no traffic yet
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel — eth0 ↓ 0.00 Kbps ↑ 0.00 Kbps"));

  // 12.34 Mbps in and 1.02 Mbps out over one second.
  IfmeterFake_SetCounters(0, 1'542'500, 127'500);
  Tick(*window);
  EXPECT_EQ(tray->Tip(), QStringLiteral("Zindrel — eth0 ↓ 12.34 Mbps ↑ 1.02 Mbps"));
  const int sets = tray->Requests().TipSets;
  const int modifies = tray->Requests().Modify;
  // The same figures, and figures that read the same: nothing is set.
  IfmeterFake_SetCounters(0, 2 * 1'542'500, 2 * 127'500);
  Tick(*window);
  IfmeterFake_SetCounters(0, 3 * 1'542'500 + 9, 3 * 127'500 + 3);
  Tick(*window);
  EXPECT_EQ(tray->Requests().TipSets, sets);
  EXPECT_EQ(tray->Requests().Modify, modifies);

  // A new tray icon (stay on top) keeps the figures.
  window->MI_StayOnTopClick();
  EXPECT_EQ(window->TrayIcon()->Tip(), QStringLiteral("Zindrel — eth0 ↓ 12.34 Mbps ↑ 1.02 Mbps"));
}

TEST_F(MainWindow, TheTrayTipFollowsTheUnitAndKeepsItsWholeText) {
  IfmeterFake_Reset();
  IfmeterFake_AddInterface("無線接続網", nullptr, 100000000, 1500);  // 15 bytes
  Ifmeter_Initialize();
  WriteSettings("[Main]\nUnitBps=0\n");
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 1'540'000, 2'000);
  Tick(*window);
  EXPECT_EQ(window->TrayIcon()->Tip(),
            QStringLiteral("Zindrel — 無線接続網 ↓ 1.54 MB/s ↑ 2.00 KB/s"));
  // A petabyte a second each way makes 67 bytes, all kept.
  IfmeterFake_SetCounters(0, 1'540'000 + 1'000'000'000'000'000, 2'000 + 1'000'000'000'000'000);
  Tick(*window);
  const QByteArray full =
      QStringLiteral("Zindrel — 無線接続網 ↓ 1000000.00 GB/s ↑ 1000000.00 GB/s").toUtf8();
  EXPECT_EQ(window->TrayIcon()->Tip().toUtf8(), full);
}

TEST_F(MainWindow, ShowingSamplesOnceAndPaintsDoNot) {
  auto window = Make();
  window->show();
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Update"), 1);  // the show's tick
  IfmeterFake_ClearCalls();
  window->repaint();
  window->update();
  QApplication::processEvents();
  window->hide();
  window->show();
  QApplication::processEvents();
  EXPECT_EQ(IfmeterFake_CallCount("Ifmeter_Update"), 0);
}

TEST_F(MainWindow, AnUnchangedFrameRepaintsNothingAndTheDirtyBoxIsZoomed) {
  for (int zoom : {1, 2, 3}) {
    SCOPED_TRACE(zoom);
    WriteSettings("[Main]\nZoom=" + std::to_string(zoom) + "\n");
    IfmeterFake_SetCounters(0, 0, 0);
    auto window = Make();
    Tick(*window);
    EXPECT_EQ(window->LastDirtyRect(), window->rect());  // the first frame, whole
    // An idle link with empty graphs draws the same frame again.
    Tick(*window);
    EXPECT_TRUE(window->LastDirtyRect().isEmpty());
    // Traffic changes part of the frame, never more than the window.
    IfmeterFake_SetCounters(0, 5000000, 0);
    Tick(*window);
    // The box is exactly the pixels that changed, over several steps of
    // traffic that moves the numbers and the graphs, each as zoom x zoom.
    for (std::int64_t in : {10000000, 10000001, 90000000, 90000000, 95000000}) {
      const TBitmap before = window->Frame().FBuffer;
      IfmeterFake_SetCounters(0, in, in / 3);
      Tick(*window);
      const TBitmap& after = window->Frame().FBuffer;
      QRect changed;
      for (std::int32_t y = 0; y < after.Height(); ++y)
        for (std::int32_t x = 0; x < after.Width(); ++x)
          if (after.Pixel(x, y) != before.Pixel(x, y)) changed |= QRect(x, y, 1, 1);
      const QRect zoomed(changed.topLeft() * zoom, changed.size() * zoom);
      EXPECT_EQ(window->LastDirtyRect(), zoomed) << "at " << in;
      EXPECT_TRUE(window->rect().contains(window->LastDirtyRect()));
    }
    EXPECT_FALSE(window->LastDirtyRect().isEmpty());
  }
}

TEST_F(MainWindow, ZoomScalesTheWindowAndItsPixelsAndIsSaved) {
  WriteSettings("[Main]\nTop=40\nLeft=30\n");
  auto window = Make();
  const QSize skin = window->size();
  // No Zoom key: 1, and nothing written for it.
  EXPECT_EQ(window->Zoom(), 1);
  EXPECT_TRUE(window->PopupMenu()->MI_ZoomItems->actions()[0]->isChecked());

  window->PopupMenu()->MI_ZoomItems->actions()[2]->trigger();  // 300 %
  EXPECT_EQ(window->Zoom(), 3);
  EXPECT_EQ(window->size(), skin * 3);
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  EXPECT_TRUE(window->PopupMenu()->MI_ZoomItems->actions()[2]->isChecked());
  Tick(*window);
  IfmeterFake_SetCounters(0, 5000000, 300000);
  Tick(*window);
  // Each skin pixel is a 3 x 3 block of the same colour.
  const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TBitmap& frame = window->Frame().FBuffer;
  ASSERT_EQ(shown.size(), QSize(frame.Width(), frame.Height()) * 3);
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      wrong += shown.pixel(x, y) != (frame.Pixel(x / 3, y / 3) | 0xFF000000u);
  EXPECT_EQ(wrong, 0);

  window.reset();
  EXPECT_EQ(Settings().ReadInteger("Main", "Zoom", -1), 3);
}

// A compositor may give the window more room than the skin asks for (11
// rows more under one tiling compositor): the frame's edge is drawn out
// over the rest, and the next frame repaints the whole window through Qt,
// not only the frame's changed pixels past it.
TEST_F(MainWindow, AWindowLargerThanTheFrameIsPaintedWhole) {
  for (int zoom : {1, 2}) {
    for (const QSize more : {QSize(0, 11), QSize(5, 11)}) {
      SCOPED_TRACE(testing::Message()
                   << "zoom " << zoom << ", " << more.width() << " x " << more.height() << " more");
      WriteSettings("[Main]\nZoom=" + std::to_string(zoom) + "\n");
      IfmeterFake_SetCounters(0, 0, 0);
      auto window = Make();
      window->show();
      Tick(*window);
      IfmeterFake_SetCounters(0, 5000000, 300000);
      Tick(*window);
      const TBitmap& frame = window->Frame().FBuffer;
      const QSize skin(frame.Width(), frame.Height());
      window->setFixedSize(skin * zoom + more);
      QApplication::processEvents();
      IfmeterFake_SetCounters(0, 9000000, 700000);
      Tick(*window);
      EXPECT_EQ(window->LastDirtyRect(), window->rect());

      const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), skin * zoom + more);
      // Each window pixel shows the skin pixel under it, the nearest edge
      // pixel beyond the frame.
      int wrong = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
          const TPixel want = frame.Pixel(std::min(x / zoom, skin.width() - 1),
                                          std::min(y / zoom, skin.height() - 1));
          wrong += shown.pixel(x, y) != (want | 0xFF000000u);
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(MainWindow, ZoomSettingsOutOfRangeAndTheDefault) {
  WriteSettings("[Main]\nZoom=9\n");
  EXPECT_EQ(Make()->Zoom(), 4);
  EXPECT_EQ(Settings().ReadInteger("Main", "Zoom", -1), 4);
  WriteSettings("[Main]\nZoom=-2\n");
  EXPECT_EQ(Make()->Zoom(), 1);
  // The default writes no Zoom of its own.
  EXPECT_EQ(Settings().ReadString("Main", "Zoom", "none"), "-2");
  std::filesystem::remove(SettingsPath);
  Make().reset();
  EXPECT_EQ(Settings().ReadString("Main", "Zoom", "none"), "none");
}

TEST_F(MainWindow, TheOptionsDialogChangesTheZoomOnlyWhenTheUserPicksOne) {
  auto window = Make();
  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    EXPECT_EQ(dialog->ComboBox_Zoom->currentIndex(), 0);
    dialog->Button_OK->click();
  });
  window->MI_OptionClick();
  window.reset();
  EXPECT_EQ(Settings().ReadString("Main", "Zoom", "none"), "none");

  window = Make();
  QTimer::singleShot(0, [] {
    TZDOptionWindow* dialog = OpenOptionWindow();
    dialog->ComboBox_Zoom->setCurrentIndex(1);
    emit dialog->ComboBox_Zoom->activated(1);
    dialog->Button_OK->click();
  });
  const QSize before = window->size();
  window->MI_OptionClick();
  EXPECT_EQ(window->Zoom(), 2);
  EXPECT_EQ(window->size(), before * 2);
}

TEST_F(MainWindow, LeftDragMovesUnlessFixedAndOtherButtonsDoNothing) {
  auto window = Make();
  window->show();
  const QPoint start = window->pos();
  auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint local) {
    QMouseEvent event(type, QPointF(local), QPointF(window->mapToGlobal(local)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  };
  auto drag = [&](Qt::MouseButton button) {
    send(QEvent::MouseButtonPress, button, QPoint(5, 5));
    send(QEvent::MouseMove, button, QPoint(25, 15));
    send(QEvent::MouseButtonRelease, button, QPoint(25, 15));
  };

  drag(Qt::MiddleButton);
  EXPECT_EQ(window->pos(), start);
  window->SetFixPosition(true);
  drag(Qt::LeftButton);
  EXPECT_EQ(window->pos(), start);
  window->SetFixPosition(false);
  drag(Qt::LeftButton);
  EXPECT_EQ(window->pos(), start + QPoint(20, 10));
}

TEST_F(MainWindow, SkinReloadComposesTheLastSampleAtOnce) {
  WriteSettings("[Main]\nMaxTransfer_Total=10000\nMaxTransfer_In=10000\nMaxTransfer_Out=10000\n");
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 1234, 5678);
  Tick(*window);
  const TTrafficSample s = window->LastSample();
  ASSERT_GT(s.RateTotal, 0);
  QTimer::singleShot(0, [] { OpenOptionWindow()->reject(); });
  window->MI_OptionClick();
  // The figures of the last sample over the emptied graphs.
  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  const TBitmap emptyTotal = fresh.FGraphTotal, emptyIn = fresh.FGraphIn,
                emptyOut = fresh.FGraphOut;
  RenderMeter(freshSkin, fresh, s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut,
              s.RateOut);
  fresh.FBuffer.Draw(freshSkin.FSectionTotal.Graph.Left, freshSkin.FSectionTotal.Graph.Top,
                     emptyTotal);
  fresh.FBuffer.Draw(freshSkin.FSectionIn.Graph.Left, freshSkin.FSectionIn.Graph.Top, emptyIn);
  fresh.FBuffer.Draw(freshSkin.FSectionOut.Graph.Left, freshSkin.FSectionOut.Graph.Top, emptyOut);
  EXPECT_TRUE(window->Frame().FBuffer == fresh.FBuffer);
  EXPECT_TRUE(window->Frame().FGraphTotal == emptyTotal);
  EXPECT_EQ(window->LastDirtyRect(), window->rect());
}

// When the automatic scale moves, the graph is drawn again against it: every
// column shows its sample's share of the new scale.
TEST_F(MainWindow, GraphsAreRedrawnWhenTheAutomaticScaleMoves) {
  // In bytes, so the scale steps at 1 and 5 KB/s.
  WriteSettings("[Main]\nMaxTransfer_Total=0\nMaxTransfer_In=0\nMaxTransfer_Out=0\nUnitBps=0\n");
  auto window = Make();
  Tick(*window);
  IfmeterFake_SetCounters(0, 800, 0);
  Tick(*window);  // 800 B/s of 1 KB/s: 80 %
  IfmeterFake_SetCounters(0, 4800, 0);
  Tick(*window);  // 4000 B/s: the scale becomes 5 KB/s
  ASSERT_EQ(window->LastSample().FullScaleIn, 5000);

  TMeterSkin freshSkin;
  TMeterFrame fresh;
  LoadMeterSkin(freshSkin, fresh, TSkinFolder(ExeDir + "/skin/default"));
  const TSkinRect& rect = freshSkin.FSectionIn.Graph;
  for (std::int64_t percent : {0, 16, 80})  // 0, 800 and 4000 of 5000
    DrawGraph(fresh.FBuffer, 0, percent, fresh.FGraphIn, freshSkin.FGraphBarIn, rect);
  EXPECT_TRUE(window->Frame().FGraphIn == fresh.FGraphIn);
  // The frame shows the redrawn graph.
  TBitmap shown(rect.Width, rect.Height);
  shown.CopyRect(0, 0, window->Frame().FBuffer, rect.Left, rect.Top, rect.Width, rect.Height);
  EXPECT_TRUE(shown == fresh.FGraphIn);
}

QRect UsableArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// A saved place on a monitor that is gone comes back whole at start, fixed
// or not; a place wholly on the screen is kept as it was saved.
TEST_F(MainWindow, StartsWhollyOnScreenAndKeepsAPlaceThatShows) {
  const QRect area = UsableArea();
  for (const char* fixed : {"0", "1"}) {
    WriteSettings(std::string("[Main]\nLeft=5000\nTop=3000\nFixPosition=") + fixed + "\n");
    auto window = Make();
    const QSize size = window->size();
    EXPECT_EQ(window->pos(),
              area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1))
        << "FixPosition=" << fixed;
    window.reset();
    // The place it came back to is the one saved.
    EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), area.right() + 1 - size.width());

    WriteSettings(std::string("[Main]\nLeft=") + std::to_string(area.right() + 1 - size.width()) +
                  "\nTop=0\nFixPosition=" + fixed + "\n");
    window = Make();
    EXPECT_EQ(window->pos(), QPoint(area.right() + 1 - size.width(), 0)) << "FixPosition=" << fixed;
  }
  // The far ends of the stored range, from an edited file: clamped before
  // any size is added, so the window comes back to the nearest corner.
  const QSize size = Make()->size();
  const struct {
    const char* Values;
    QPoint At;
  } extremes[] = {
      {"Left=2147483647\nTop=2147483647",
       area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1)},
      {"Left=-2147483648\nTop=-2147483648", area.topLeft()},
  };
  for (const auto& e : extremes) {
    WriteSettings(std::string("[Main]\n") + e.Values + "\n");
    auto window = Make();
    EXPECT_EQ(window->pos(), e.At) << e.Values;
    window.reset();
    EXPECT_EQ(Settings().ReadInteger("Main", "Left", -1), e.At.x()) << e.Values;
    EXPECT_EQ(Settings().ReadInteger("Main", "Top", -1), e.At.y()) << e.Values;
  }
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
}

// Zoom grows the window from its top-left corner; near the screen's edge the
// grown window moves in so that all of it shows.
TEST_F(MainWindow, ZoomNearTheEdgeStaysOnScreen) {
  const QRect area = UsableArea();
  WriteSettings("[Main]\nLeft=0\nTop=0\n");
  auto window = Make();
  const QSize skin = window->size();
  const QPoint corner = area.bottomRight() - QPoint(skin.width(), skin.height()) + QPoint(1, 1);
  window->move(corner);
  window->show();
  window->PopupMenu()->MI_ZoomItems->actions()[3]->trigger();  // 400 %
  ASSERT_EQ(window->size(), skin * 4);
  EXPECT_TRUE(area.contains(window->geometry())) << window->x() << "," << window->y();
  EXPECT_EQ(window->pos(),
            area.bottomRight() - QPoint(skin.width(), skin.height()) * 4 + QPoint(1, 1));
  // Back to 100 %: it fits where it is, so it stays there.
  const QPoint zoomed = window->pos();
  window->PopupMenu()->MI_ZoomItems->actions()[0]->trigger();
  EXPECT_EQ(window->pos(), zoomed);
}

}  // namespace
