// SPDX-License-Identifier: MIT
#include "app/ZDMain.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "app/AdapterFollow.h"
#include "app/MeterHistory.h"
#include "app/MeterMenu.h"
#include "app/MeterPlacement.h"
#include "app/NetworkFollow.h"
#include "app/TaskTrayIcon.h"
#include "app/TickRoad.h"
#include "app/TickTimer.h"
#include "app/TrayHiding.h"
#include "appsview/AppWatch.h"
#include "appsview/AppsWindow.h"
#include "core/Error.h"
#include "core/FolderList.h"
#include "historyview/HistoryKeeper.h"
#include "tick/TickLock.h"
#include "ui/MessageBox.h"
#include "ui/Translations.h"
#include "ui/Zoom.h"

#include "about/VersionDialog.h"
#include "options/ZDOption.h"

namespace {

const QString kTitle = QStringLiteral("Zindrel");
// The form's design size, kept when no skin could be loaded.
constexpr int kDesignWidth = 126;
constexpr int kDesignHeight = 29;

}  // namespace

template <typename F>
void TZDMainWindow::Guard(F&& handler) {
  try {
    std::forward<F>(handler)();
  } catch (const std::exception& e) {
    ZDMessageBox::ShowError(this, ErrorText(e));
  }
}

TZDMainWindow::TZDMainWindow(TAppPaths paths, TTrafficSampler::TClock clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      FPaths(std::move(paths)),
      FSettingsFile(FPaths.SettingsPath, FPaths.SettingsSeedPath),
      FLoginStart(FPaths),
      FPlatform(MakePlatform(QGuiApplication::platformName())),
      FFrame(this, *FPlatform),
      FTick(std::move(clock)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  FPlacement = new TMeterPlacement(this, QSize(kDesignWidth, kDesignHeight));
  FPlacement->SetPositionSource([this] { return FPlatform->WindowPosition(this); });
  move(192, 109);

  FTimer = new TTickTimer(this, [this] { TimerTimer(); });
  FRoad = std::make_unique<TTickRoad>(
      this, *FPlatform, FTick, FTimer,
      TTickRoad::THooks{.Sampled = [this](const TTrafficSample& s) { FSampleLog.Write(s); },
                        .Show = [this](const TTickNews& news) { ShowNews(news); },
                        .Zoom = [this] { return FPlacement->Zoom(); }});
  CreateMenu();
  // Meters of several settings files are told apart in the tray by its name.
  if (!FPaths.ConfigOption.empty())
    FTick.TrayTip().SetSettingsName(SettingsFileName(
        QFile::decodeName(
            std::filesystem::absolute(FPaths.ConfigOption).lexically_normal().c_str()),
        QDir::homePath()));
  FHiding = new TTrayHiding(this, FMenu, FPlacement);
  FAdapters = new TAdapterFollow(FTick, FSettings, this);

  FormCreate();
  StartNetworkWatch();
  InitHistory();
  FRoad->Start();
  UpdateTrayAvailability();
}

void TZDMainWindow::CreateMenu() {
  const auto command = [this](auto handler) { return [this, handler] { Guard(handler); }; };
  FMenu =
      new TMeterMenu({
                         .StayOnTop = command([this] { MI_StayOnTopClick(); }),
                         .FixPosition = command([this] { SetFixPosition(!FSettings.FixPosition); }),
                         .Zoom = [this](int zoom) { Guard([&] { SetZoom(zoom); }); },
                         .Autostart = command([this] { MI_AutostartClick(); }),
                         .Option = command([this] { MI_OptionClick(); }),
                         .History = command([this] { FHistory->ShowWindow(); }),
                         .Apps = command([this] { MI_AppsClick(); }),
                         .Version = command([this] { ShowVersionDialog(this); }),
                         .Show = command([this] { MI_ShowClick(); }),
                         .Minimize = command([this] { MI_MinimizeClick(); }),
                         .Exit = command([this] { MI_ExitClick(); }),
                         // The entry and the tray may have changed since the menu last opened.
                         .AboutToShow =
                             [this] {
                               FMenu->SetAutostart(FLoginStart.Enabled());
                               UpdateTrayAvailability();
                             },
                     },
                     FLoginStart.Possible(), this);
}

void TZDMainWindow::StartNetworkWatch() {
  FAdapters->WatchNetwork(kNetworkSettleMs);
  connect(FAdapters, &TAdapterFollow::Settled, this,
          [this] { Guard([this] { RefreshAdapters(); }); });
  const TTickLock lock;
  FTick.TrayTip().SetNetworkFollowed(FAdapters->NetworkFollow()->Following());
}

void TZDMainWindow::NetworkChanged() {
  FAdapters->NetworkChanged();
}

QTimer* TZDMainWindow::NetworkSettleTimer() const {
  return FAdapters->NetworkFollow()->SettleTimer();
}

void TZDMainWindow::RefreshAdapters() {
  FAdapters->Refresh();
}

bool TZDMainWindow::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

void TZDMainWindow::SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs) {
  FTick.SetLinks(std::move(source), std::move(sysfs));
}

void TZDMainWindow::InitHistory() {
  FHistory = std::make_unique<TMeterHistory>(FPaths.SettingsPath, FTick, this);
  THistoryKeeper* keeper = FHistory->Keeper();
  // Told without waiting for anyone: the meter may be starting at login, and
  // its history is not worth a box in the way. stderr always; the tray once
  // the meter runs (a balloon at start would sit where the user clicks);
  // the history's menu item tells it again in a box.
  connect(keeper, &THistoryKeeper::Message, this, [this, keeper](const QString& text, bool error) {
    std::fprintf(stderr, "Zindrel: %s\n", text.toLocal8Bit().constData());
    if (FTrayIcon != nullptr && FRoad->Running() && !keeper->MessageAtOpen())
      FTrayIcon->Notify(kTitle, text, error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Warning);
  });
  connect(keeper, &THistoryKeeper::Notify, this, [this](const QString& title, const QString& text) {
    if (FTrayIcon != nullptr) FTrayIcon->Notify(title, text, QSystemTrayIcon::Warning);
  });
  // Today's totals reach the tooltip with each flush, not on every tick.
  connect(keeper, &THistoryKeeper::Changed, this, [this] {
    FHistory->TellToday();
    const TTickLock lock;
    if (FFrame.HaveFrame()) ShowTip(FTick.FollowTip());
  });
  FHistory->Open(AllPhysical(), FSettings.ExcludedAdapters);
  FAppWatch = new TAppWatch(
      MakeKernelAppTraffic(), nullptr,
      [this] {
        const TTickLock lock;
        return WatchedOf(FTick);
      },
      this);
  FAppWatch->SetTickMs(EffectiveInterval(FSettings.Interval));
  RecordThrough(*FAppWatch, *keeper);
}

// One applications' window: a second command shows it again.
void TZDMainWindow::MI_AppsClick() {
  if (FAppsWindow == nullptr) FAppsWindow = new TAppsWindow(FAppWatch, this);
  FAppsWindow->SetUnitBps(FSettings.UnitBps);
  FAppsWindow->show();
  FAppsWindow->raise();
  FAppsWindow->activateWindow();
}

// Each step's failure is shown and start-up goes on, so that the settings
// are always read before anything can write them back.
void TZDMainWindow::FormCreate() {
  setWindowTitle(kTitle);
  FAppIcon = QGuiApplication::windowIcon();
  CreateTrayIcon();
  LoadActivityIcons();

  Guard([this] { LoadSettings(); });
  SetFixPosition(FSettings.FixPosition);
  // The icon made above is the one: docking it a second time at start would
  // flicker in the tray, or miss a tray that comes up meanwhile.
  ApplyStayOnTop(FSettings.StayOnTop);

  // A skin that fails leaves interface 0 selected until the options close.
  bool skinLoaded = false;
  Guard([this, &skinLoaded] {
    LoadSkin();
    skinLoaded = true;
  });
  // The saved place may be on a monitor that is gone: bring it back whole,
  // and again whenever the screens change under it.
  FPlacement->StartKeepingOnScreen();
  if (skinLoaded) FAdapters->Start();
}

void TZDMainWindow::CreateTrayIcon() {
  FTrayIcon = new TTaskTrayIcon(this);
  FTrayIcon->SetIcon(&FAppIcon);
  if (FRoad != nullptr) FRoad->ForgetActivity();
  const TTickLock lock;
  const TTrayTipFollower& tip = FTick.TrayTip();
  FTrayIcon->SetTip(tip.Text().isEmpty() ? kTitle : tip.Text());
  FTrayIcon->SetRMenu(FMenu);
  FTrayIcon->SetOnLeftClick([this] { Guard([this] { ToggleShown(); }); });
}

// An icon that cannot be read is reported and replaced by the program's own
// icon, so the meter still starts with its settings and skin.
void TZDMainWindow::LoadActivityIcons() {
  const QStringList failures = FActivityIcons.Load(FPaths.ExeDir + "/images/", FAppIcon);
  if (!failures.isEmpty()) ZDMessageBox::ShowError(this, failures.join(QLatin1Char('\n')));
}

void TZDMainWindow::LoadSettings() {
  // A first run's full scales are the speed of the interface the file
  // chooses, whatever the library read last.
  FSettings = FSettingsFile.Load(
      [](const TSettings& s) { return TAdapterSelection::SpeedOf(s.Adapter, s.AdapterName); });
  FPlacement->MoveTo(FSettings.Left, FSettings.Top);
  ApplyWindowSettings();
  ApplyZoom();
  FTick.Configure(FSettings);
  FSettingsFile.Check();
}

// The settings the window itself shows: its opacity and the tick's interval.
void TZDMainWindow::ApplyWindowSettings() {
  setWindowOpacity(FSettings.Alpha / 255.0);
  FRoad->SetInterval(FSettings.Interval);
  if (FAppWatch != nullptr) FAppWatch->SetTickMs(EffectiveInterval(FSettings.Interval));
}

bool TZDMainWindow::SaveSettings(TReport report) {
  // Every ending saves the settings: the history's last minute goes with them.
  if (FHistory != nullptr) FHistory->Keeper()->FlushAtEnd(report == TReport::Quiet);
  // Where the window is now: dragged, or kept on a screen. Where clients
  // cannot place their windows (Wayland) the place read is kept.
  TSettings s = FSettings;
  if (PlacementNote(QGuiApplication::platformName()).empty()) {
    const QPoint at = FPlacement->Place();
    s.Top = at.y();
    s.Left = at.x();
  }
  try {
    return FSettingsFile.Save(s);
  } catch (const std::exception& e) {
    if (report == TReport::Box)
      ZDMessageBox::ShowError(this, ErrorText(e));
    else
      ReportQuietly(ErrorText(e));
  }
  return false;
}

void TZDMainWindow::ReportQuietly(const QString& text) {
  std::fprintf(stderr, "Zindrel: settings not saved: %s\n", text.toLocal8Bit().constData());
  if (FTrayIcon != nullptr) FTrayIcon->Notify(kTitle, text);
}

void TZDMainWindow::LoadSkin() {
  const TTickLock lock;
  try {
    FTick.LoadSkin(
        TSkinFolder(FolderList::FolderIn(FPaths.ExeDir + "/skin", FSettings.SkinDirectory)),
        [this](std::int32_t w, std::int32_t h) { FPlacement->SetClientSize(w, h); });
  } catch (...) {
    FFrame.Wrap(FTick.Frame().FBuffer);
    update();
    throw;
  }
  FFrame.Wrap(FTick.Frame().FBuffer);
  // A reload shows the new skin at once rather than an empty buffer until
  // the next tick.
  if (FFrame.HaveFrame()) ShowFrame(FTick.TakeFrame());
  update();
}

int TZDMainWindow::Zoom() const {
  return FPlacement->Zoom();
}

void TZDMainWindow::SetZoom(int zoom) {
  FSettings.Zoom = ClampZoomSetting(zoom);
  ApplyZoom();
}

// Sizes the window for the zoom in effect and repaints it whole.
void TZDMainWindow::ApplyZoom() {
  const int zoom = FSettings.Zoom > 0 ? FSettings.Zoom : kDefaultZoom;
  FMenu->SetZoom(zoom);
  if (!FPlacement->SetZoom(zoom)) return;
  FRoad->WindowChanged();
  const TTickLock lock;
  FTick.ShowWhole();
  if (FFrame.HaveFrame()) ShowFrame(FTick.TakeFrame());
}

void TZDMainWindow::SetFixPosition(bool value) {
  FSettings.FixPosition = value;
  FMenu->SetFixPosition(value);
  FPlacement->ShowFixed(value);
}

void TZDMainWindow::SetStayOnTop(bool value) {
  // The old icon stays until the new one is made: a show below may tick,
  // and a tick hands the tray its image.
  TTaskTrayIcon* old = FTrayIcon;
  ApplyStayOnTop(value);
  CreateTrayIcon();
  delete old;
}

void TZDMainWindow::ApplyStayOnTop(bool value) {
  FSettings.StayOnTop = value;
  FMenu->SetStayOnTop(value);
  FPlacement->SetStaysOnTop(value);
}

void TZDMainWindow::TimerTimer() {
  const TTickLock lock;
  const TTickResult tick = FTick.Run();
  const TTrafficSample& s = tick.Sample;
  // Written before the frame goes out: a window stopped at any point shows
  // the last line's frame or the one before.
  FSampleLog.Write(s);
  ShowFrame(tick.Frame);
  ShowActivity(s.Activity);
  ShowTip(tick.Tip);
}

void TZDMainWindow::ShowActivity(TActivity activity) {
  const QIcon& icon = FActivityIcons.For(activity);
  if (FTrayIcon->Icon().cacheKey() != icon.cacheKey()) FTrayIcon->SetIcon(&icon);
}

void TZDMainWindow::ShowNews(const TTickNews& news) {
  const TTickLock lock;
  if (news.Frame) ShowFrame(*news.Frame);
  if (news.Activity) ShowActivity(*news.Activity);
  if (news.Tip) FTrayIcon->SetTip(*news.Tip);
}

void TZDMainWindow::ShowTip(const std::optional<QString>& tip) {
  const TTickLock lock;
  if (tip) FTrayIcon->SetTip(*tip);
}

void TZDMainWindow::ShowFrame(const TFrameUpdate& update) {
  FFrame.Show(update, FTick.Frame().FBuffer, FPlacement->Zoom());
}

void TZDMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FPlatform->WindowShown(this);
  // The screen it shows on decides the zoom that follows the screen.
  if (FSettings.Zoom == 0) ApplyZoom();
  // The first paint needs a frame; after that only the timer samples.
  if (!FFrame.HaveFrame()) Guard([this] { TimerTimer(); });
}

void TZDMainWindow::paintEvent(QPaintEvent* event) {
  const TTickLock lock;
  QPainter painter(this);
  FFrame.Paint(painter, event->rect(), FPlacement->Zoom());
  FRoad->Painted();
}

void TZDMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Pixels put past Qt's backing store cover the frame only: the next frame
  // goes through Qt whole, so the window's new part is painted too.
  FTick.ShowWhole();
  update();
}

void TZDMainWindow::mousePressEvent(QMouseEvent* event) {
  FPlacement->MousePress(*event, FSettings.FixPosition);
}

void TZDMainWindow::mouseMoveEvent(QMouseEvent* event) {
  FPlacement->MouseMove(*event);
}

void TZDMainWindow::mouseReleaseEvent(QMouseEvent* event) {
  FPlacement->MouseRelease(*event);
}

void TZDMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  FMenu->popup(event->globalPos());
}

void TZDMainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}

void TZDMainWindow::MI_StayOnTopClick() {
  SetStayOnTop(!FSettings.StayOnTop);
}

// Applies whatever the dialog hands back, confirmed or not, then points the
// library at the configured interface again and reloads the skin.
void TZDMainWindow::MI_OptionClick() {
  // A second options command while the dialog is open only raises it.
  if (RaiseOpenOptionWindow()) return;
  TOptionInformation info;
  SettingsToOptions(FSettings, info);
  info.Zoom = Zoom();
  FTick.FillOptions(info);
  ExecuteOptionWindow(info, FPaths.ExeDir, this);

  OptionsToSettings(info, FSettings);
  ApplyWindowSettings();
  if (FAppsWindow != nullptr) FAppsWindow->SetUnitBps(FSettings.UnitBps);
  // A zoom left as it was keeps following the screen.
  if (info.Zoom != Zoom()) SetZoom(info.Zoom);
  FTick.Configure(FSettings);
  // The dialog rebuilt the list: find the interface in it by name, or
  // rebuild once more for a change that came while it was open.
  FAdapters->AfterOptions();
  // Exclusions may have changed: the members are found again; those that
  // stay keep their readings.
  if (AllPhysical()) FTick.RefreshPhysical();
  FHistory->Follow(AllPhysical(), FSettings.ExcludedAdapters);
  LoadSkin();
}

void TZDMainWindow::MI_AutostartClick() {
  if (!FLoginStart.Possible()) return;
  FLoginStart.Toggle();
  FMenu->SetAutostart(FLoginStart.Enabled());
}

void TZDMainWindow::MI_MinimizeClick() {
  FHiding->Minimize();
}

void TZDMainWindow::MI_ShowClick() {
  FHiding->Show();
}

void TZDMainWindow::ToggleShown() {
  FHiding->Toggle();
}

void TZDMainWindow::BringToFront() {
  if (FHiding->Hidden()) FHiding->Show();
  show();
  raise();
  activateWindow();
}

void TZDMainWindow::UpdateTrayAvailability() {
  FHiding->UpdateAvailability();
}

void TZDMainWindow::SetTrayAvailability(std::function<bool()> available) {
  FHiding->SetAvailability(std::move(available));
}

// The user asked to end and is there: a failed save is shown in a box
// before the window closes.
void TZDMainWindow::MI_ExitClick() {
  SaveAtEnd(TReport::Box);
  close();
}

void TZDMainWindow::WMEndSession() {
  if (!FEnding) SaveSettings(TReport::Quiet);
}

void TZDMainWindow::EndBySignal() {
  SaveAtEnd(TReport::Quiet);
  close();
}

void TZDMainWindow::SaveAtEnd(TReport report) {
  if (FEnding) return;
  FEnding = true;
  // No tick may run while the program ends (nor against a finalised library).
  FRoad->Stop();
  SaveSettings(report);
}

TZDMainWindow::~TZDMainWindow() {
  SaveAtEnd(TReport::Quiet);
}
