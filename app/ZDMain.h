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
#include <string>
#include <vector>

#include "app/X11Frame.h"
#include "measure/TrafficSampler.h"
#include "render/MeterFrame.h"
#include "skin/Skin.h"

class QAction;
class QMenu;
class QTimer;
class TTaskTrayIcon;

// Where the program finds its files: skin/ and images/ in ExeDir, and its
// settings file. Tests point both at a folder of their own.
struct TAppPaths {
  std::string ExeDir;
  std::string SettingsPath;
  // Read instead of SettingsPath while that file does not exist yet.
  std::string SettingsSeedPath = {};
  // What a login start runs: this program, with --config when given.
  std::string ExePath = {};
  std::string ConfigOption = {};
  // The login-start entry; empty: the menu item stays disabled.
  std::string AutostartPath = {};
  // The running executable's folder and the settings file that the command
  // line's --config (empty: none) and the user's folders decide.
  static TAppPaths ForRunningProgram(const std::string& configOption = {});
};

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
  // Re-creates the tray icon on every call, whatever the value.
  void SetStayOnTop(bool value);

  void MI_StayOnTopClick();
  void MI_FixPositionClick();
  void MI_AutostartClick();
  void MI_OptionClick();
  void MI_VersionClick();
  void MI_MinimizeClick();
  void MI_ShowClick();
  void MI_ExitClick();

  // Another start of the same settings file: show the meter (back from the
  // tray when minimised) and raise it.
  void BringToFront();
  // Minimising needs a tray to come back from: 最小化(&N) is enabled only
  // while one is available, and a meter hidden when the tray goes away is
  // shown again. Asked when the menu opens and, while hidden, now and then.
  void UpdateTrayAvailability();
  // Tests replace where the answer comes from.
  void SetTrayAvailability(std::function<bool()> available);

  // The session is ending (or asked whether it may): writes the settings and
  // leaves the window running.
  void WMEndSession();
  // A termination signal arrived: writes the settings once and closes; the
  // destruction that follows does not write them again.
  void EndBySignal();

  // Writes every setting to the settings file; a failure shows an error box
  // naming the file and leaves the old file as it was.
  void SaveSettings();

  bool FixPosition() const { return FFixPosition; }
  bool StayOnTop() const { return FStayOnTop; }
  TTaskTrayIcon* TrayIcon() const { return FTrayIcon; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  QTimer* Timer() const { return FTimer; }
  const TMeterSkin& Meter() const { return FMeter; }
  // The part of the window the last step asked to repaint (empty: nothing).
  QRect LastDirtyRect() const { return FLastDirty; }

  QAction* MI_StayOnTop = nullptr;
  QAction* MI_FixPosition = nullptr;
  QAction* MI_Autostart = nullptr;
  QAction* MI_SP1 = nullptr;
  QAction* MI_Option = nullptr;
  QAction* MI_SP2 = nullptr;
  QAction* MI_Version = nullptr;
  QAction* MI_SP3 = nullptr;
  QAction* MI_Show = nullptr;
  QAction* MI_Minimize = nullptr;
  QAction* MI_SP4 = nullptr;
  QAction* MI_Exit = nullptr;

 signals:
  // The window was closed: the program should end.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void CreateMenu();
  void CreateTrayIcon();
  void LoadActivityIcons();
  void LoadSettings();
  void LoadSkin();
  void ApplyToMeter();
  void SetClientSize(std::int32_t width, std::int32_t height);
  void ShowFrame();
  void WrapFrame();
  void MarkTaskbarSkip();
  const QIcon& IconFor(TActivity activity) const;
  std::string SkinFolder() const;
  bool AutostartEnabled() const;
  template <typename F>
  void Guard(F&& handler);

  TAppPaths FPaths;
  QTimer* FTimer = nullptr;
  QMenu* FPopupMenu = nullptr;

  // Settings (the position, interval and opacity live in the window, the
  // timer and FAlpha).
  std::string FSkinDirectory = "default";
  bool FFixPosition = false;
  bool FStayOnTop = false;
  std::uint8_t FGraphType = 0;
  std::uint8_t FAlpha = 200;
  std::int32_t FAdapter = 0;
  std::int32_t FMaxTransferTotal = 0;
  std::int32_t FMaxTransferIn = 0;
  std::int32_t FMaxTransferOut = 0;
  bool FUnitBps = true;

  TTaskTrayIcon* FTrayIcon = nullptr;
  QIcon FAppIcon;
  QIcon FIconInOut;
  QIcon FIconIn;
  QIcon FIconOut;
  QIcon FIconIdle;

  TTrafficSampler FSampler;
  TMeterSkin FMeter;
  TMeterRenderer FRenderer;

  // The frame as painted: QImage over FMeter.FBuffer's pixels (no copy), and
  // the previous frame to find which pixels changed.
  QImage FFrameImage;
  const TPixel* FWrappedPixels = nullptr;
  std::vector<TPixel> FShownFrame;
  bool FRepaintAll = true;
  bool FHaveFrame = false;
  QRect FLastDirty;
  TX11Frame FX11Frame;
  // ZINDREL_SAMPLE_LOG: each tick's sample as a line for zindrel-frame, so
  // a test can compose the frame the window should show.
  std::FILE* FSampleLog = nullptr;

  QPoint FDragOffset;
  bool FManualDrag = false;
  bool FSavedAtEnd = false;
  std::function<bool()> FTrayAvailable;
  QTimer* FTrayWatch = nullptr;
  bool FTickFailing = false;
};
