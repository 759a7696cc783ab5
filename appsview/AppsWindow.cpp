// SPDX-License-Identifier: MIT
#include "appsview/AppsWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "appsview/AppWatch.h"
#include "core/RateText.h"
#include "history/ByteUnits.h"
#include "historyview/OtherSources.h"
#include "ui/PlainText.h"

namespace {

// Keeps one row per application for as long as the window is open and repaints the tree from those
// rows. Being shown clears the rows and asks the watch to run; each Sampled signal then folds the
// watch's last interval into FRows, FUdpOf and FClosedOf, and ShowRows sorts the rows and writes
// them into the tree. A change of unit repaints the same rows without a new measurement. The empty
// id stands for Other, which is kept out of the sort and appended last.
QString Bytes(std::uint64_t count) {
  return QString::fromStdString(
      FormatBytes(static_cast<std::int64_t>(std::min<std::uint64_t>(count, INT64_MAX))));
}

// 3000 bytes in 500 ms give 6000. The product is taken in floating point because bytes * 1000
// could wrap in 64 bits, and the result is capped because converting an out-of-range value to an
// integer is undefined.
std::int64_t PerSecond(std::uint64_t bytes, std::int64_t ms) {
  if (ms <= 0) return 0;
  const long double rate = static_cast<long double>(bytes) * 1000.0L / static_cast<long double>(ms);
  return rate >= static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(rate);
}

}  // namespace

QString TAppsWindow::OtherExplanation() {
  return tr(
      "どのアプリのものか分からない通信です: UDP (QUIC や HTTP/3、ビデオ通話など)、"
      "ほかのユーザーやシステムのプログラム、2 回の計測の間に始まって終わった接続、"
      "プロトコルのオーバーヘッド。");
}

TAppsWindow::TAppsWindow(TAppWatch* watch, QWidget* parent)
    : QWidget(parent, Qt::Window), FWatch(watch) {
  setWindowTitle(tr("Zindrel - 通信中のアプリ"));
  // Closing only hides the window, so the same object can be shown again with its icon cache and
  // signal connection intact.
  setAttribute(Qt::WA_DeleteOnClose, false);

  ListView_Apps = new QTreeWidget(this);
  ListView_Apps->setColumnCount(kColumns);
  ListView_Apps->setHeaderLabels(
      {tr("アプリ"), tr("↓ 受信"), tr("↑ 送信"), tr("開いてから"), tr("今日 (計測分)")});
  // Measuring runs only while wanted: the day's whole figures are the
  // history's.
  ListView_Apps->headerItem()->setToolTip(
      kToday, tr("今日、このウィンドウを開いている間と履歴に記録している間に計測した分"));
  ListView_Apps->setRootIsDecorated(false);
  ListView_Apps->setUniformRowHeights(true);
  // ShowRows sets the order. Sorting by the widget would move items while they are being filled by
  // index, and could lift Other off the end.
  ListView_Apps->setSortingEnabled(false);
  ListView_Apps->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView_Apps->header()->setStretchLastSection(false);
  ListView_Apps->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (int column = kReceived; column < kColumns; ++column) {
    ListView_Apps->header()->setSectionResizeMode(column, QHeaderView::Fixed);
    ListView_Apps->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the widest figures, so that they never move the columns.
    ListView_Apps->header()->resizeSection(
        column, fontMetrics().horizontalAdvance(QStringLiteral("9999.99 Mbps")) + 16);
  }

  Label_Watched = new QLabel(this);
  Label_Watched->setWordWrap(true);
  Label_Watched->setText(tr("毎秒更新。このユーザーのプログラムの TCP 接続を数えます。"));
  Button_Close = new QPushButton(tr("閉じる(&C)"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Label_Watched, 1);
  buttons->addWidget(Button_Close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListView_Apps, 1);
  layout->addLayout(buttons);

  connect(FWatch, &TAppWatch::Sampled, this, [this] { Sampled(); });
  connect(Button_Close, &QPushButton::clicked, this, &QWidget::close);
  resize(640, 420);
}

void TAppsWindow::SetUnitBps(bool unitBps) {
  if (FUnitBps == unitBps) return;
  FUnitBps = unitBps;
  ShowRows();
}

void TAppsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, for instance on restoring a minimized window,
  // and must not wipe the totals.
  if (event->spontaneous()) return;
  // "Since opened" starts now.
  FRows.clear();
  // Creates the Other row, so that it is listed before the first sample.
  FRows[std::string()];
  FUdpOf.clear();
  FClosedOf.clear();
  ShowRows();
  // Comes last because starting the watch can take a sample at once, and whatever it brings must
  // land in the cleared rows.
  FWatch->SetViewed(true);
}

void TAppsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) FWatch->SetViewed(false);
}

void TAppsWindow::Sampled() {
  // Recording can keep the watch running while the window is hidden, so samples may still arrive
  // here.
  if (!isVisible()) return;
  const std::int64_t ms = FWatch->LastIntervalMs();
  // An application missing from this sample keeps its row and total but must not keep its old
  // rate.
  for (auto& [id, row] : FRows) row.RateIn = row.RateOut = 0;
  for (const TAppUse& app : FWatch->Last()) {
    TRow& row = FRows[app.Id];
    row.Id = app.Id;
    if (!app.Id.empty()) row.Name = QString::fromStdString(app.Name.empty() ? app.Id : app.Name);
    row.Icon = app.Icon;
    row.RateIn = PerSecond(app.Received, ms);
    row.RateOut = PerSecond(app.Sent, ms);
    // Adds bytes, not rates, so intervals of different length sum correctly.
    row.SinceOpened += app.Received + app.Sent;
    FUdpOf.insert(app.UdpOf.begin(), app.UdpOf.end());
    FClosedOf.insert(app.ClosedOf.begin(), app.ClosedOf.end());
  }
  ShowRows();
}

QIcon TAppsWindow::IconOf(const TAppUse& app) {
  const QString key = QString::fromStdString(app.Id.empty() ? std::string() : app.Icon);
  // Other has a key of its own because a program without an icon already uses the empty key.
  if (const auto it = FIcons.constFind(app.Id.empty() ? QStringLiteral(":other") : key);
      it != FIcons.constEnd())
    return *it;
  QIcon icon;
  if (app.Id.empty()) {
    icon = QIcon::fromTheme(QStringLiteral("network-wired"),
                            style()->standardIcon(QStyle::SP_DriveNetIcon));
    FIcons.insert(QStringLiteral(":other"), icon);
    return icon;
  }
  const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                         style()->standardIcon(QStyle::SP_FileIcon));
  // A leading slash means an image file; anything else that isn't empty is looked up as a theme
  // icon name.
  if (key.startsWith(QLatin1Char('/')))
    icon = QFileInfo(key).isFile() ? QIcon(key) : generic;
  else if (!key.isEmpty())
    icon = QIcon::fromTheme(key, generic);
  else
    icon = generic;
  // The generic fallback is cached too, so a missing icon isn't searched for again at every
  // repaint.
  FIcons.insert(key, icon);
  return icon;
}

void TAppsWindow::ShowRows() {
  std::vector<const TRow*> rows;
  for (const auto& [id, row] : FRows)
    if (!id.empty()) rows.push_back(&row);
  // The fastest first; then what moved most since the window opened.
  std::stable_sort(rows.begin(), rows.end(), [](const TRow* a, const TRow* b) {
    const std::int64_t ra = a->RateIn + a->RateOut, rb = b->RateIn + b->RateOut;
    if (ra != rb) return ra > rb;
    if (a->SinceOpened != b->SinceOpened) return a->SinceOpened > b->SinceOpened;
    // Settles ties, so that idle rows with equal totals don't swap places between repaints.
    return a->Name.localeAwareCompare(b->Name) < 0;
  });
  // A copy, so the display name set below stays out of FRows. The lookup may insert the row if the
  // unit changes before the first show; map insertion leaves the pointers collected above valid.
  TRow other = FRows[std::string()];
  // Who may be behind it since the window opened, named as plain text.
  const QString sources =
      OtherSourcesText({FUdpOf.begin(), FUdpOf.end()}, {FClosedOf.begin(), FClosedOf.end()});
  other.Name = sources.isEmpty() ? tr("その他") : sources;
  rows.push_back(&other);

  // Items are reused by position: item i shows whichever application ranks i now, so everything on
  // it has to be rewritten below.
  while (ListView_Apps->topLevelItemCount() > static_cast<int>(rows.size()))
    delete ListView_Apps->takeTopLevelItem(ListView_Apps->topLevelItemCount() - 1);
  while (ListView_Apps->topLevelItemCount() < static_cast<int>(rows.size())) {
    auto* item = new QTreeWidgetItem(ListView_Apps);
    for (int column = kReceived; column < kColumns; ++column)
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TRow& row = *rows[i];
    QTreeWidgetItem* item = ListView_Apps->topLevelItem(static_cast<int>(i));
    TAppUse use;
    use.Id = row.Id;
    use.Icon = row.Icon;
    item->setIcon(kName, IconOf(use));
    item->setText(kName, row.Name);
    item->setData(kName, Qt::UserRole, QString::fromStdString(row.Id));
    item->setText(kReceived, QString::fromStdString(RateText(row.RateIn, FUnitBps)));
    item->setText(kSent, QString::fromStdString(RateText(row.RateOut, FUnitBps)));
    item->setText(kSinceOpened, Bytes(row.SinceOpened));
    // Asked of the watch, not of FRows, so it survives closing: 1000 bytes, a reopening and 500
    // more show 500 since opened but 1500 today.
    const TAppWatch::TTotals today = FWatch->Today(row.Id);
    item->setText(kToday, Bytes(today.Received + today.Sent));
    QString tip = row.Id.empty() ? OtherExplanation() : QString::fromStdString(row.Id);
    if (row.Id.empty() && !sources.isEmpty()) tip = sources + QLatin1Char('\n') + tip;
    // Programs choose their own names, and Qt would render a tip that looks like markup as rich
    // text.
    for (int column = 0; column < kColumns; ++column) item->setToolTip(column, PlainTip(tip));
  }
}
