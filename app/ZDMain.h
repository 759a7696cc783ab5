// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ActivityIcons.h"
#include "app/AppPaths.h"
#include "app/FrameView.h"
#include "app/LoginStart.h"
#include "app/MeterHistory.h"
#include "app/SampleLog.h"
#include "app/SettingsFile.h"
#include "core/Settings.h"
#include "links/Links.h"
#include "measure/TrafficSampler.h"
#include "platform/Platform.h"
#include "tick/MeterTick.h"

class QTimer;
class TMeterMenu;
class TMeterPlacement;
class TAdapterFollow;
class TTaskTrayIcon;
class TTrayHiding;
class THistoryKeeper;
class THistoryWindow;
class TAppWatch;
class TAppsWindow;
class TTickRoad;
struct TTickNews;

// The meter: a small frameless window with no taskbar entry that shows the
// skin's frame, a popup menu, and a tray icon telling the traffic activity.
// Construction reads the settings and the skin; destruction writes the
// settings back.
class TZDMainWindow : public QWidget {
  Q_OBJECT

 public:
  // clock: the sampler's clock, the system's monotonic one when empty.
  explicit TZDMainWindow(TAppPaths paths, TTrafficSampler::TClock clock = {},
                         QWidget* parent = nullptr);
  ~TZDMainWindow() override;

  // One sampling step: sample, compose the frame, repaint what changed, and
  // hand the tray icon a new image when the activity changed.
  void TimerTimer();

  void SetFixPosition(bool value);
  // Desktop pixels per skin pixel: 1 to 4, or 0 for the default (1, which
  // the desktop's own scaling multiplies). Resizes the window and repaints it whole.
  void SetZoom(int zoom);
  // The zoom in effect, 1 to 4.
  int Zoom() const;
  // Re-creates the tray icon on every call, whatever the value.
  void SetStayOnTop(bool value);

  // What the menu's items of those names do.
  void MI_StayOnTopClick();
  void MI_OptionClick();
  void MI_MinimizeClick();
  void MI_ShowClick();

  // Another start of the same settings file: show the meter (back from the
  // tray when minimised) and raise it.
  void BringToFront();
  // Minimising needs a tray to come back from: 最小化(&N) is enabled only
  // while one is available, and a meter hidden when the tray goes away is
  // shown again. Asked when the menu opens and, while hidden, now and then.
  void UpdateTrayAvailability();
  // Tests replace where the answer comes from.
  void SetTrayAvailability(std::function<bool()> available);

  // How a failed save is told: in an error box (the user chose to act and is
  // there to read it), or on stderr and in a tray notification without
  // waiting for anyone (the program is ending, or the session asks).
  enum class TReport { Box, Quiet };

  // The session is ending (or asked whether it may): writes the settings,
  // reporting a failure quietly, and leaves the window running.
  void WMEndSession();
  // A termination signal arrived: SaveAtEnd, then closes; the destruction
  // that follows does not write the settings again.
  void EndBySignal();

  // The program is ending (Exit, a termination signal, the session's end,
  // the window's destruction): stops the timer and writes what must be
  // written, once; later calls do nothing. Whatever has to reach the disk
  // before the process goes belongs here.
  void SaveAtEnd(TReport report);
  bool Ending() const { return FEnding; }

  // Writes every setting to the settings file; a failure is reported as
  // asked, naming the file, and leaves the old file as it was. A run whose
  // settings file was there but could not be read never writes it.
  // Returns whether the file was written.
  bool SaveSettings(TReport report = TReport::Box);

  // The network watch saw a change: the list is rebuilt once the burst is
  // over (kNetworkSettleMs), or when the options dialog closes.
  void NetworkChanged();
  // Rebuilds the library's list and selects the configured interface in it;
  // the next sample is a fresh baseline.
  void RefreshAdapters();
  // Where the links of "all physical interfaces" come from, and the sysfs
  // that tells which are physical (the kernel's by default; tests script
  // both). The members are found again at once.
  void SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs);
  // The physical interfaces found at the last look, by name.
  const std::vector<std::string>& PhysicalNames() const { return FTick.PhysicalNames(); }
  // The members of all physical interfaces and their rates at the last tick.
  const std::vector<TMemberRates>& Members() const { return FTick.Members(); }
  // Whether the meter shows all physical interfaces.
  bool AllPhysical() const;
  static constexpr int kNetworkSettleMs = 200;
  QTimer* NetworkSettleTimer() const;
  // The sample the last step took.
  const TTrafficSample& LastSample() const { return FTick.LastSample(); }
  // Where the configured interface is in the list, -1 while it is absent.
  std::int32_t SelectedAdapter() const { return FTick.Selection().Index(); }

  bool FixPosition() const { return FSettings.FixPosition; }
  bool StayOnTop() const { return FSettings.StayOnTop; }
  TTaskTrayIcon* TrayIcon() const { return FTrayIcon; }
  TMeterMenu* PopupMenu() const { return FMenu; }
  QTimer* Timer() const { return FTimer; }
  // Which road the ticks take (Qt's timer, or the tick thread).
  TTickRoad* TickRoad() const { return FRoad.get(); }
  const TMeterSkin& Skin() const { return FTick.Skin(); }
  const TMeterFrame& Frame() const { return FTick.Frame(); }
  THistoryKeeper* History() const { return FHistory->Keeper(); }
  THistoryWindow* HistoryWindow() const { return FHistory->Window(); }
  // The part of the window the last step asked to repaint (empty: nothing),
  // in window pixels.
  QRect LastDirtyRect() const { return FFrame.LastDirty(); }
  TAppWatch* AppWatch() const { return FAppWatch; }
  TAppsWindow* AppsWindow() const { return FAppsWindow; }

 signals:
  // The window was closed: the program should end.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void CreateMenu();
  void CreateTrayIcon();
  // The flag, its check mark and the window's stacking, without a new icon.
  void ApplyStayOnTop(bool value);
  void LoadActivityIcons();
  void InitHistory();
  void LoadSettings();
  void ApplyWindowSettings();
  void LoadSkin();
  void ShowTip(const std::optional<QString>& tip);
  void StartNetworkWatch();
  void ApplyZoom();
  void ShowFrame(const TFrameUpdate& update);
  void ShowActivity(TActivity activity);
  // What a tick on the tick thread left for this thread to show.
  void ShowNews(const TTickNews& news);
  void MI_AutostartClick();
  void MI_AppsClick();
  void MI_ExitClick();
  // A left click on the tray icon: 最小化 while shown, 表示 while hidden.
  void ToggleShown();
  template <typename F>
  void Guard(F&& handler);
  // A failure told without a nested event loop: stderr, and the tray's
  // notification where a tray is there to show it.
  void ReportQuietly(const QString& text);

  TAppPaths FPaths;
  TSettingsFile FSettingsFile;
  TLoginStart FLoginStart;
  QTimer* FTimer = nullptr;
  TMeterMenu* FMenu = nullptr;
  TMeterPlacement* FPlacement = nullptr;
  TTrayHiding* FHiding = nullptr;

  // The settings as the user last set them; the window's position lives in
  // the window until they are saved. Zoom 0 follows the screen.
  TSettings FSettings;

  TTaskTrayIcon* FTrayIcon = nullptr;
  QIcon FAppIcon;
  TActivityIcons FActivityIcons;

  std::unique_ptr<TPlatform> FPlatform;
  TFrameView FFrame;
  // The tick: sampling, the history's bytes, the skin and its frame, the
  // tooltip's text. The window shows what it returns.
  TMeterTick FTick;
  std::unique_ptr<TMeterHistory> FHistory;
  TAdapterFollow* FAdapters = nullptr;
  // Traffic per application: running only while its window is shown or
  // the history records it.
  TAppWatch* FAppWatch = nullptr;
  TAppsWindow* FAppsWindow = nullptr;

  TSampleLog FSampleLog;
  // Qt's timer or the tick thread. Last: it goes first, the thread with it,
  // while everything a tick touches is still there.
  std::unique_ptr<TTickRoad> FRoad;

  bool FEnding = false;
};
