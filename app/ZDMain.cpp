// SPDX-License-Identifier: MIT
#include "app/ZDMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/NetworkFollow.h"
#include "app/TaskTrayIcon.h"
#include "appsview/AppWatch.h"
#include "appsview/AppsWindow.h"
#include "core/Autostart.h"
#include "core/Error.h"
#include "core/FolderList.h"
#include "core/Settings.h"
#include "core/SettingsLocation.h"
#include "history/TrafficHistory.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/HistorySink.h"
#include "historyview/HistoryWindow.h"
#include "links/Links.h"
#include "netwatch/StatsLibrary.h"
#include "ui/MessageBox.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"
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
      FTick(std::move(clock)),
      FPlatform(MakePlatform(QGuiApplication::platformName())) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  FClientSize = QSize(kDesignWidth, kDesignHeight);
  FZoomInEffect = kDefaultZoom;
  setFixedSize(FClientSize * FZoomInEffect);
  move(192, 109);

  FTimer = new QTimer(this);
  FTimer->setInterval(1000);
  connect(FTimer, &QTimer::timeout, this, [this] {
    // Ticks go on inside an error box's loop: one failing tick must not
    // stack a box per tick on top of it.
    if (FTickFailing) return;
    try {
      TimerTimer();
    } catch (const std::exception& e) {
      FTickFailing = true;
      ZDMessageBox::ShowError(this, ErrorText(e));
      FTickFailing = false;
    }
  });
  CreateMenu();
  // Meters of several settings files are told apart in the tray by its name.
  if (!FPaths.ConfigOption.empty())
    FTick.TrayTip().SetSettingsName(
        QString::fromLocal8Bit(std::filesystem::path(FPaths.ConfigOption).filename().string()));
  FTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  // Only while hidden: a tray that goes away must not take the meter with it.
  FTrayWatch = new QTimer(this);
  FTrayWatch->setInterval(2000);
  connect(FTrayWatch, &QTimer::timeout, this, &TZDMainWindow::UpdateTrayAvailability);

  if (const char* log = std::getenv("ZINDREL_SAMPLE_LOG"); log != nullptr && *log != '\0') {
    FSampleLog = std::fopen(log, "w");
    if (FSampleLog != nullptr) std::setvbuf(FSampleLog, nullptr, _IOLBF, 0);
  }
  FormCreate();
  StartNetworkWatch();
  InitHistory();
  FTimer->start();
  UpdateTrayAvailability();
}

void TZDMainWindow::StartNetworkWatch() {
  FNetworkFollow = new TNetworkFollow(kNetworkSettleMs, this);
  connect(FNetworkFollow, &TNetworkFollow::Settled, this,
          [this] { Guard([this] { RefreshAdapters(); }); });
  FTick.TrayTip().SetNetworkFollowed(FNetworkFollow->Following());
}

void TZDMainWindow::NetworkChanged() {
  FNetworkFollow->Changed();
}

QTimer* TZDMainWindow::NetworkSettleTimer() const {
  return FNetworkFollow->SettleTimer();
}

void TZDMainWindow::RefreshAdapters() {
  // The dialog's list holds the indices it shows: rebuild after it closes.
  if (OpenOptionWindow() != nullptr) {
    FNetworkRefreshPending = true;
    return;
  }
  FNetworkRefreshPending = false;
  TAdapterSelection& selection = FTick.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  const bool same = selection.Refresh();
  FSettings.Adapter = selection.Adapter();
  // The sum goes on through any change: each member keeps its reading, and
  // one that comes or goes costs the others nothing.
  if (AllPhysical()) return FTick.RefreshPhysical();
  // A change elsewhere costs the watched interface nothing; another
  // interface, or one re-created, starts a new measurement.
  if (!same) FTick.Sampler().Restart();
}

bool TZDMainWindow::AllPhysical() const {
  return IsAllPhysical(FSettings.AdapterName);
}

void TZDMainWindow::SetLinks(std::unique_ptr<ILinkSource> source, TSysfsNet sysfs) {
  FTick.SetLinks(std::move(source), std::move(sysfs));
}

// Finds the configured interface in the library's list as it stands.
void TZDMainWindow::SelectAdapter() {
  TAdapterSelection& selection = FTick.Selection();
  selection.Choose(FSettings.Adapter, FSettings.AdapterName);
  selection.Select();
  FSettings.Adapter = selection.Adapter();
}

// The history sits beside the settings file, wherever that is.
void TZDMainWindow::InitHistory() {
  FHistory = new THistoryKeeper(HistoryPathBeside(FPaths.SettingsPath),
                                THistoryKeeper::FlushIntervalFromEnvironment(), {}, this);
  // Told without waiting for anyone: the meter may be starting at login, and
  // its history is not worth a box in the way. stderr always; the tray once
  // the meter runs (a balloon at start would sit where the user clicks);
  // the history's menu item tells it again in a box.
  connect(FHistory, &THistoryKeeper::Message, this, [this](const QString& text, bool error) {
    std::fprintf(stderr, "Zindrel: %s\n", text.toLocal8Bit().constData());
    if (FTrayIcon != nullptr && FTimer->isActive())
      FTrayIcon->Notify(kTitle, text, error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Warning);
  });
  connect(FHistory, &THistoryKeeper::Notify, this,
          [this](const QString& title, const QString& text) {
            if (FTrayIcon != nullptr) FTrayIcon->Notify(title, text, QSystemTrayIcon::Warning);
          });
  // Today's totals reach the tooltip with each flush, not on every tick.
  connect(FHistory, &THistoryKeeper::Changed, this, [this] {
    FTick.SetToday(TodayTipLine());
    if (FHaveFrame) ShowTip(FTick.FollowTip());
  });
  // Every interface's bytes go into the history too, from one dump of all
  // links per flush.
  FHistory->SetLinkSource(MakeKernelLinkSource());
  if (FHistory->Open()) {
    FHistory->SetAllPhysical(AllPhysical(), FSettings.ExcludedAdapters);
    FTick.SetToday(TodayTipLine());
  }
  FHistorySink = std::make_unique<THistorySink>(FHistory);
  FTick.SetSink(FHistorySink.get());
  FAppWatch = new TAppWatch(
      MakeKernelAppTraffic(), nullptr, [this] { return WatchedOf(FTick); }, this);
  RecordThrough(*FAppWatch, *FHistory);
}

// Today's totals for the tooltip; nothing until today has seen traffic.
QString TZDMainWindow::TodayTipLine() const {
  const TTrafficTotals today = FHistory->Today();
  return today.Received == 0 && today.Sent == 0 ? QString() : FHistory->TodayText();
}

// One history window: a second command shows it again, read afresh.
void TZDMainWindow::MI_HistoryClick() {
  if (!FHistory->Active()) return ZDMessageBox::ShowError(this, FHistory->Problem());
  if (FHistoryWindow == nullptr) FHistoryWindow = new THistoryWindow(FHistory, this);
  FHistoryWindow->Refresh();
  FHistoryWindow->show();
  FHistoryWindow->raise();
  FHistoryWindow->activateWindow();
}

void TZDMainWindow::MI_AppsClick() {
  if (FAppsWindow == nullptr) FAppsWindow = new TAppsWindow(FAppWatch, this);
  FAppsWindow->SetUnitBps(FSettings.UnitBps);
  FAppsWindow->show();
  FAppsWindow->raise();
  FAppsWindow->activateWindow();
}

void TZDMainWindow::CreateMenu() {
  FPopupMenu = new QMenu(this);
  auto item = [this](const QString& caption, void (TZDMainWindow::*handler)()) {
    QAction* action = FPopupMenu->addAction(caption);
    connect(action, &QAction::triggered, this,
            [this, handler] { Guard([&] { (this->*handler)(); }); });
    return action;
  };
  MI_StayOnTop = item(tr("常に手前に表示(&A)"), &TZDMainWindow::MI_StayOnTopClick);
  MI_StayOnTop->setCheckable(true);
  MI_FixPosition = item(tr("位置を固定する(&F)"), &TZDMainWindow::MI_FixPositionClick);
  MI_FixPosition->setCheckable(true);
  MI_Zoom = FPopupMenu->addMenu(tr("拡大(&Z)"));
  MI_ZoomItems = new QActionGroup(this);
  const QString zoomCaptions[] = {tr("100 %(&1)"), tr("200 %(&2)"), tr("300 %(&3)"),
                                  tr("400 %(&4)")};
  for (int zoom = kMinZoom; zoom <= kMaxZoom; ++zoom) {
    QAction* action = MI_Zoom->addAction(zoomCaptions[zoom - 1]);
    action->setCheckable(true);
    MI_ZoomItems->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, zoom] { Guard([&] { MI_ZoomClick(zoom); }); });
  }
  MI_Autostart = item(tr("ログイン時に起動(&L)"), &TZDMainWindow::MI_AutostartClick);
  MI_Autostart->setCheckable(true);
  MI_Autostart->setEnabled(!FPaths.AutostartPath.empty());
  MI_SP1 = FPopupMenu->addSeparator();
  MI_Option = item(tr("オプション(&O)..."), &TZDMainWindow::MI_OptionClick);
  MI_History = item(tr("通信量の履歴(&H)..."), &TZDMainWindow::MI_HistoryClick);
  MI_Apps = item(tr("通信中のアプリ(&A)..."), &TZDMainWindow::MI_AppsClick);
  MI_SP2 = FPopupMenu->addSeparator();
  MI_Version = item(tr("バージョン(&V)..."), &TZDMainWindow::MI_VersionClick);
  MI_SP3 = FPopupMenu->addSeparator();
  MI_Show = item(tr("表示(&R)"), &TZDMainWindow::MI_ShowClick);
  MI_Show->setVisible(false);
  MI_Minimize = item(tr("最小化(&N)"), &TZDMainWindow::MI_MinimizeClick);
  MI_SP4 = FPopupMenu->addSeparator();
  MI_Exit = item(tr("終了(&X)"), &TZDMainWindow::MI_ExitClick);
  // The entry and the tray may have changed since the menu last opened.
  connect(FPopupMenu, &QMenu::aboutToShow, this, [this] {
    MI_Autostart->setChecked(AutostartEnabled());
    UpdateTrayAvailability();
  });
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
  FPlaced = true;
  KeepOnScreen();
  const auto watch = [this](QScreen* screen) {
    for (auto changed : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
      connect(screen, changed, this, &TZDMainWindow::KeepOnScreen, Qt::QueuedConnection);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
  // Queued: the screen leaves the list after the signal.
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &TZDMainWindow::KeepOnScreen,
          Qt::QueuedConnection);
  if (!skinLoaded) return;
  // A file from before interface names were kept names its choice by index.
  FTick.Selection().Choose(FSettings.Adapter, FSettings.AdapterName);
  FTick.Selection().AdoptLegacyIndex();
  FSettings.AdapterName = FTick.Selection().Name();
  SelectAdapter();
  if (AllPhysical()) FTick.RefreshPhysical();
}

void TZDMainWindow::CreateTrayIcon() {
  FTrayIcon = new TTaskTrayIcon(this);
  FTrayIcon->SetIcon(&FAppIcon);
  const TTrayTipFollower& tip = FTick.TrayTip();
  FTrayIcon->SetTip(tip.Text().isEmpty() ? kTitle : tip.Text(), tip.MaxBytes());
  FTrayIcon->SetRMenu(FPopupMenu);
  FTrayIcon->SetOnLeftClick([this] { Guard([this] { ToggleShown(); }); });
}

// An icon that cannot be read is reported and replaced by the program's own
// icon, so the meter still starts with its settings and skin.
void TZDMainWindow::LoadActivityIcons() {
  const QStringList failures = FActivityIcons.Load(FPaths.ExeDir + "/images/", FAppIcon);
  if (!failures.isEmpty()) ZDMessageBox::ShowError(this, failures.join(QLatin1Char('\n')));
}

void TZDMainWindow::LoadSettings() {
  const std::string readPath = SettingsReadPath({FPaths.SettingsPath, FPaths.SettingsSeedPath});
  TIniRead read = TIniRead::Read;
  // A first run's full scales are the speed of the interface the file
  // chooses, whatever the library read last.
  FSettings = ::LoadSettings(
      readPath,
      [](const TSettings& s) { return TAdapterSelection::SpeedOf(s.Adapter, s.AdapterName); },
      &read);
  move(FSettings.Left, FSettings.Top);
  FTimer->setInterval(FSettings.Interval);
  setWindowOpacity(FSettings.Alpha / 255.0);
  ApplyZoom();
  ApplyToMeter();
  // Read from the seed: the settings file itself was not there. A seed that
  // could not be read is the administrator's, and stops nothing.
  const bool fromSeed = readPath != FPaths.SettingsPath;
  FSettingsAbsentAtStart = fromSeed || read == TIniRead::Absent;
  if (!fromSeed && !MayWriteBack(read)) {
    FSettingsUnreadable = true;
    throw SettingsUnreadableError(FPaths.SettingsPath, read);
  }
}

// Hands the settings that drawing and sampling read to the meter and the
// sampler.
void TZDMainWindow::ApplyToMeter() {
  FTick.Configure(FSettings);
}

bool TZDMainWindow::SaveSettings(TReport report) {
  // Every ending saves the settings: the history's last minute goes with them.
  if (FHistory != nullptr) FHistory->FlushAtEnd(report == TReport::Quiet);
  if (FSettingsUnreadable) {
    std::fprintf(stderr, "Zindrel: settings not saved: %s could not be read at start\n",
                 FPaths.SettingsPath.c_str());
    return false;
  }
  // Followed: a link to a file not made yet is written through, not taken
  // for a file that appeared.
  std::error_code error;
  if (FSettingsAbsentAtStart && !FSettingsWritten &&
      std::filesystem::status(FPaths.SettingsPath, error).type() !=
          std::filesystem::file_type::not_found) {
    std::fprintf(stderr, "Zindrel: settings not saved: %s appeared after start; left as it is\n",
                 FPaths.SettingsPath.c_str());
    return false;
  }
  // Where the window is now: dragged, or kept on a screen.
  TSettings s = FSettings;
  s.Top = y();
  s.Left = x();
  try {
    EnsureSettingsFolder(FPaths.SettingsPath);
    ::SaveSettings(FPaths.SettingsPath, s);
    FSettingsWritten = true;
    return true;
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

// Settings made on Windows spell the folder in any case: where the exact
// name is absent, the folder the options dialog selects for it (the last
// that matches ignoring ASCII case). The setting itself stays as written.
std::string TZDMainWindow::SkinFolder() const {
  const std::string root = FPaths.ExeDir + "/skin";
  const std::string exact = root + "/" + FSettings.SkinDirectory;
  if (FolderList::IsFolder(exact)) return exact;
  const std::vector<std::string> folders = FolderList::SubFolders(root);
  const int index = FolderList::FindFolder(folders, FSettings.SkinDirectory);
  return index < 0 ? exact : root + "/" + folders[static_cast<std::size_t>(index)];
}

void TZDMainWindow::LoadSkin() {
  try {
    FTick.LoadSkin(TSkinFolder(SkinFolder()),
                   [this](std::int32_t w, std::int32_t h) { SetClientSize(w, h); });
  } catch (...) {
    WrapFrame();
    update();
    throw;
  }
  WrapFrame();
  // A reload shows the new skin at once rather than an empty buffer until
  // the next tick.
  if (FHaveFrame) ShowFrame(FTick.TakeFrame());
  update();
}

void TZDMainWindow::SetClientSize(std::int32_t width, std::int32_t height) {
  FClientSize = QSize(std::max(width, 0), std::max(height, 0));
  setFixedSize(FClientSize * FZoomInEffect);
  if (FPlaced) KeepOnScreen();
}

void TZDMainWindow::SetZoom(int zoom) {
  FSettings.Zoom = ClampZoomSetting(zoom);
  ApplyZoom();
}

// Sizes the window for the zoom in effect and repaints it whole; the
// top-left corner stays where it is on the desktop.
void TZDMainWindow::ApplyZoom() {
  const int zoom = FSettings.Zoom > 0 ? FSettings.Zoom : kDefaultZoom;
  MI_ZoomItems->actions().at(zoom - kMinZoom)->setChecked(true);
  if (zoom == FZoomInEffect && size() == FClientSize * zoom) return;
  FZoomInEffect = zoom;
  setFixedSize(FClientSize * zoom);
  if (FPlaced) KeepOnScreen();
  FTick.ShowWhole();
  if (FHaveFrame) ShowFrame(FTick.TakeFrame());
}

void TZDMainWindow::KeepOnScreen() {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(screen->availableGeometry());
  const QPoint at = ::KeepOnScreen(QRect(pos(), size()), areas);
  if (at != pos()) move(at);
}

void TZDMainWindow::SetFixPosition(bool value) {
  FSettings.FixPosition = value;
  MI_FixPosition->setChecked(value);
  setCursor(value ? Qt::ArrowCursor : Qt::SizeAllCursor);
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
  MI_StayOnTop->setChecked(value);
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != value) {
    // Changing the flag re-creates the native window, hidden: put it back.
    const bool shown = isVisible();
    const QPoint at = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, value);
    move(at);
    if (shown) show();
  }
}

void TZDMainWindow::TimerTimer() {
  const TTickResult tick = FTick.Run();
  const TTrafficSample& s = tick.Sample;
  // Written before the frame goes out: a window stopped at any point shows
  // the last line's frame or the one before.
  if (FSampleLog != nullptr)
    std::fprintf(FSampleLog,
                 "%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 "\n",
                 s.UsageTotal, s.RateTotal, s.UsageIn, s.RateIn, s.UsageOut, s.RateOut);
  ShowFrame(tick.Frame);
  const QIcon& icon = FActivityIcons.For(s.Activity);
  if (FTrayIcon->Icon().cacheKey() != icon.cacheKey()) FTrayIcon->SetIcon(&icon);
  ShowTip(tick.Tip);
}

void TZDMainWindow::ShowTip(const std::optional<QString>& tip) {
  if (tip) FTrayIcon->SetTip(*tip, FTick.TrayTip().MaxBytes());
}

// Wraps the frame buffer for painting, again whenever a skin load moved or
// resized its pixels (the tick then tells the next frame whole).
void TZDMainWindow::WrapFrame() {
  const TBitmap& buffer = FTick.Frame().FBuffer;
  const TPixel* pixels = buffer.Empty() ? nullptr : buffer.Pixels();
  if (pixels == FWrappedPixels && FFrameImage.width() == buffer.Width() &&
      FFrameImage.height() == buffer.Height())
    return;
  FWrappedPixels = pixels;
  FFrameImage =
      pixels == nullptr
          ? QImage()
          : QImage(reinterpret_cast<const uchar*>(pixels), buffer.Width(), buffer.Height(),
                   static_cast<qsizetype>(buffer.Width()) * sizeof(TPixel), QImage::Format_RGB32);
}

// Repaints only the box of the pixels that changed since the frame last
// shown; an unchanged frame repaints nothing.
void TZDMainWindow::ShowFrame(const TFrameUpdate& update) {
  if (!update.Any) {
    FLastDirty = QRect();
    return;
  }
  WrapFrame();
  FHaveFrame = true;
  if (update.Whole) {
    FLastDirty = rect();
    QWidget::update();
    return;
  }
  const TDamageBox& box = update.Box;
  if (box.Empty()) {
    FLastDirty = QRect();
    return;
  }
  FLastDirty = ZoomRect(QRect(box.Left, box.Top, box.Width(), box.Height()), FZoomInEffect);
  // Unzoomed, the changed box goes straight to the X server where it takes
  // the frame's pixels; else it is painted at once through Qt rather than on
  // a posted update, which would cost another wake-up of the event loop.
  const TBitmap& buffer = FTick.Frame().FBuffer;
  if (FZoomInEffect != 1 ||
      !FPlatform->PutFrame(this, buffer.Pixels(), buffer.Width(), buffer.Height(), box.Left,
                           box.Top, box.Width(), box.Height()))
    repaint(FLastDirty);
}

void TZDMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FPlatform->WindowShown(this);
  // The screen it shows on decides the zoom that follows the screen.
  if (FSettings.Zoom == 0) ApplyZoom();
  // The first paint needs a frame; after that only the timer samples.
  if (!FHaveFrame) Guard([this] { TimerTimer(); });
}

void TZDMainWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  if (FFrameImage.isNull()) {
    painter.fillRect(area, palette().button());
    return;
  }
  DrawZoomed(painter, FFrameImage, area, FZoomInEffect);
  // A window larger than the frame (a compositor's choice, or a failed skin
  // that left sizes apart) shows the frame's edge drawn out.
  DrawBeyondFrame(painter, FFrameImage, area, FZoomInEffect);
}

void TZDMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Pixels put past Qt's backing store cover the frame only: the next frame
  // goes through Qt whole, so the window's new part is painted too.
  FTick.ShowWhole();
  update();
}

void TZDMainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || FSettings.FixPosition) return;
  QWindow* window = windowHandle();
  if (window != nullptr && window->startSystemMove()) return;
  // No system move here: follow the mouse ourselves.
  FManualDrag = true;
  FDragOffset = event->globalPosition().toPoint() - pos();
}

void TZDMainWindow::mouseMoveEvent(QMouseEvent* event) {
  if (FManualDrag) move(event->globalPosition().toPoint() - FDragOffset);
}

void TZDMainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FManualDrag = false;
}

void TZDMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  FPopupMenu->popup(event->globalPos());
}

void TZDMainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}

void TZDMainWindow::MI_StayOnTopClick() {
  SetStayOnTop(!FSettings.StayOnTop);
}

void TZDMainWindow::MI_ZoomClick(int zoom) {
  SetZoom(zoom);
}

void TZDMainWindow::MI_FixPositionClick() {
  SetFixPosition(!FSettings.FixPosition);
}

// Applies whatever the dialog hands back, confirmed or not, then points the
// library at the configured interface again and reloads the skin.
void TZDMainWindow::MI_OptionClick() {
  // A second options command while the dialog is open only raises it.
  if (RaiseOpenOptionWindow()) return;
  TOptionInformation info;
  SettingsToOptions(FSettings, info);
  info.SkinRoot = "skin";
  const TTrafficSampler& sampler = FTick.Sampler();
  info.AutoScale_Total = sampler.AutoTotal().Scale();
  info.AutoScale_In = sampler.AutoIn().Scale();
  info.AutoScale_Out = sampler.AutoOut().Scale();
  info.Zoom = FZoomInEffect;
  // The dialog offers the physical interfaces there are now.
  FTick.RefreshPhysical();
  info.PhysicalAdapters = FTick.PhysicalNames();
  ExecuteOptionWindow(info, FPaths.ExeDir, this);

  OptionsToSettings(info, FSettings);
  setWindowOpacity(FSettings.Alpha / 255.0);
  FTimer->setInterval(FSettings.Interval);
  // A zoom left as it was keeps following the screen.
  if (info.Zoom != FZoomInEffect) SetZoom(info.Zoom);
  ApplyToMeter();
  // The dialog rebuilt the list: find the interface in it by name, or
  // rebuild once more for a change that came while it was open.
  if (FNetworkRefreshPending)
    RefreshAdapters();
  else
    SelectAdapter();
  // Exclusions may have changed: the members are found again; those that
  // stay keep their readings.
  if (AllPhysical()) FTick.RefreshPhysical();
  FHistory->SetAllPhysical(AllPhysical(), FSettings.ExcludedAdapters);
  FTick.SetToday(TodayTipLine());
  LoadSkin();
}

void TZDMainWindow::MI_VersionClick() {
  ShowVersionDialog(this);
}

void TZDMainWindow::MI_MinimizeClick() {
  hide();
  MI_Show->setVisible(true);
  MI_Minimize->setVisible(false);
  FTrayWatch->start();
}

void TZDMainWindow::MI_ShowClick() {
  const QPoint at = pos();
  show();
  move(at);
  // The screens may have changed while it was hidden.
  KeepOnScreen();
  raise();
  MI_Show->setVisible(false);
  MI_Minimize->setVisible(true);
  FTrayWatch->stop();
}

void TZDMainWindow::ToggleShown() {
  UpdateTrayAvailability();
  if (MI_Show->isVisible())
    MI_ShowClick();
  else if (MI_Minimize->isEnabled())
    MI_MinimizeClick();
}

void TZDMainWindow::MI_AutostartClick() {
  if (FPaths.AutostartPath.empty()) return;
  if (AutostartEnabled())
    Autostart::Disable(FPaths.AutostartPath);
  else
    Autostart::Enable(FPaths.AutostartPath, FPaths.ExePath, FPaths.ConfigOption);
  MI_Autostart->setChecked(AutostartEnabled());
}

bool TZDMainWindow::AutostartEnabled() const {
  return !FPaths.AutostartPath.empty() &&
         Autostart::IsEnabled(FPaths.AutostartPath, FPaths.ExePath, FPaths.ConfigOption);
}

void TZDMainWindow::BringToFront() {
  if (MI_Show->isVisible()) MI_ShowClick();
  show();
  raise();
  activateWindow();
}

void TZDMainWindow::UpdateTrayAvailability() {
  const bool available = FTrayAvailable && FTrayAvailable();
  MI_Minimize->setEnabled(available);
  if (!available && MI_Show->isVisible()) MI_ShowClick();
}

void TZDMainWindow::SetTrayAvailability(std::function<bool()> available) {
  FTrayAvailable = std::move(available);
  UpdateTrayAvailability();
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
  FTimer->stop();
  SaveSettings(report);
}

TZDMainWindow::~TZDMainWindow() {
  SaveAtEnd(TReport::Quiet);
  if (FSampleLog != nullptr) std::fclose(FSampleLog);
}
