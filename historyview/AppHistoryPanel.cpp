// SPDX-License-Identifier: MIT
#include "historyview/AppHistoryPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "history/ByteUnits.h"
#include "history/LocalCalendar.h"
#include "history/TrafficHistory.h"
#include "historyview/HistoryKeeper.h"
#include "historyview/OtherSources.h"
#include "ui/PlainText.h"

namespace {

// Lists how much each application received and sent over a chosen day or month, and switches the
// keeper's recording of applications on and off. Show takes the store, label and interface ids,
// refreshes the periods through FillPeriods and draws the rows through ShowPeriod, which also runs
// alone when the user picks another period. ComboBox_Period and FPeriods run in parallel: an index
// in one means the same period in the other, so they must change together.
QString Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

// The days listed besides today and the two months.
constexpr int kEarlierDays = 29;
// Today, this month and the previous one come first.
constexpr int kRelativePeriods = 3;

}  // namespace

TAppHistoryPanel::TAppHistoryPanel(THistoryKeeper* keeper, QWidget* parent)
    : QGroupBox(tr("アプリごとの通信量"), parent), FKeeper(keeper) {
  CheckBox_RecordApps = new QCheckBox(tr("アプリごとの通信量を記録する(&R)"), this);
  CheckBox_RecordApps->setToolTip(
      tr("アプリの名前と通信量だけを 1 日ごとに記録します。接続先のアドレスやポート、"
         "コマンドラインは記録しません。"));
  ComboBox_Period = new QComboBox(this);
  ListView_Apps = new QTreeWidget(this);
  ListView_Apps->setColumnCount(kColumns);
  ListView_Apps->setHeaderLabels({tr("アプリ"), tr("↓ 受信"), tr("↑ 送信"), tr("合計")});
  ListView_Apps->setRootIsDecorated(false);
  ListView_Apps->setUniformRowHeights(true);
  ListView_Apps->setMinimumHeight(110);
  // Otherwise the last column would take the spare width meant for the names.
  ListView_Apps->header()->setStretchLastSection(false);
  ListView_Apps->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (int column = kReceived; column < kColumns; ++column) {
    ListView_Apps->header()->setSectionResizeMode(column, QHeaderView::Fixed);
    ListView_Apps->header()->resizeSection(
        column, fontMetrics().horizontalAdvance(QStringLiteral("999.99 MB")) + 16);
    ListView_Apps->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(CheckBox_RecordApps, 1);
  auto* periodLabel = new QLabel(tr("期間(&P):"), this);
  periodLabel->setBuddy(ComboBox_Period);
  top->addWidget(periodLabel);
  top->addWidget(ComboBox_Period);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ListView_Apps, 1);

  connect(CheckBox_RecordApps, &QCheckBox::toggled, this,
          [this](bool on) { FKeeper->SetRecordingApps(on); });
  // Filling the list changes the current index too; FFilling keeps those changes from reading the
  // store halfway through.
  connect(ComboBox_Period, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) ShowPeriod();
  });
}

void TAppHistoryPanel::Show(THistoryStore* store, const std::string& label,
                            const std::vector<std::int64_t>& ids) {
  // The pointer is kept and read again at each change of period, so the store must live until the
  // next Show replaces it. With null, or an empty label, the list is empty.
  FStore = store;
  FLabel = label;
  FIds = ids;
  {
    // Without the blocker, setting the box would emit toggled and send the keeper's own setting
    // back to it as if the user had clicked.
    const QSignalBlocker blocker(CheckBox_RecordApps);
    CheckBox_RecordApps->setChecked(FKeeper->RecordingApps());
  }
  CheckBox_RecordApps->setEnabled(FKeeper->Active());
  FillPeriods();
  ShowPeriod();
}

// Today, this and the previous month, then the earlier days, newest first.
void TAppHistoryPanel::FillPeriods() {
  const std::int64_t now = FKeeper->Now();
  std::vector<TAppPeriod> periods;
  std::vector<QString> texts;
  const TAppPeriod today = AppDayPeriod(now);
  periods.push_back(today);
  texts.push_back(tr("今日 (%1)").arg(QString::fromStdString(today.First)));
  const TAppPeriod month = AppMonthPeriod(now);
  periods.push_back(month);
  texts.push_back(tr("今月 (%1)").arg(QString::fromStdString(month.First.substr(0, 7))));
  // The moment just before this month starts lies in the previous one, whatever the months'
  // lengths.
  const TAppPeriod previous = AppMonthPeriod(month.Start - 1);
  periods.push_back(previous);
  texts.push_back(tr("先月 (%1)").arg(QString::fromStdString(previous.First.substr(0, 7))));
  TAppPeriod day = today;
  for (int i = 0; i < kEarlierDays; ++i) {
    // Steps back from the start of the day rather than by 24 hours, so days made shorter or longer
    // by a clock change are neither skipped nor repeated. With today 2024-05-01 the 29 days run
    // from 2024-04-30 to 2024-04-02.
    day = AppDayPeriod(day.Start - 1);
    periods.push_back(day);
    texts.push_back(QString::fromStdString(day.First));
  }
  const int at = ComboBox_Period->currentIndex();
  // Every entry follows from today's date, so the list is rebuilt only on the first call or once
  // the day has changed; until then the user's choice stays untouched.
  const bool same = static_cast<int>(FPeriods.size()) == ComboBox_Period->count() &&
                    !FPeriods.empty() && FPeriods.front().First == today.First;
  if (same) return;
  TAppPeriod chosen;
  const bool had = at >= 0 && at < static_cast<int>(FPeriods.size());
  if (had) chosen = FPeriods[static_cast<std::size_t>(at)];
  FFilling = true;
  ComboBox_Period->clear();
  // Falls back to today when the day chosen before has dropped off the end of the list.
  int select = 0;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    ComboBox_Period->addItem(texts[i]);
    // Today and the months move on with the clock; an earlier day stays.
    if (had && at >= kRelativePeriods && periods[i].First == chosen.First &&
        periods[i].Last == chosen.Last)
      select = static_cast<int>(i);
  }
  // The first three keep their position, not their dates: "today" chosen before midnight means the
  // new day after it.
  if (had && at < kRelativePeriods) select = at;
  FPeriods = std::move(periods);
  ComboBox_Period->setCurrentIndex(select);
  FFilling = false;
}

void TAppHistoryPanel::ShowPeriod() {
  // Cleared first, so that a failed read leaves no rows of the period shown before.
  FShown.clear();
  const int at = ComboBox_Period->currentIndex();
  if (FStore != nullptr && !FLabel.empty() && at >= 0 && at < static_cast<int>(FPeriods.size())) {
    const TAppPeriod& period = FPeriods[static_cast<std::size_t>(at)];
    try {
      FShown = RankAppTotals(FStore->AppTotals(FLabel, period.First, period.Last),
                             FStore->Totals(FIds, period.Start, period.End));
    } catch (const std::exception&) {
      // The window's own reads tell the user; the list stays empty.
    }
  }
  // Who may be behind Other over the period: names only, no bytes.
  QString sources;
  // Read apart from the totals: if only this fails, the rows still appear and Other keeps its
  // general name.
  if (FStore != nullptr && !FLabel.empty() && at >= 0 && at < static_cast<int>(FPeriods.size())) {
    const TAppPeriod& period = FPeriods[static_cast<std::size_t>(at)];
    try {
      sources = OtherSourcesText(FStore->OtherSources(FLabel, "udp", period.First, period.Last),
                                 FStore->OtherSources(FLabel, "closed", period.First, period.Last));
    } catch (const std::exception&) {
    }
  }
  ListView_Apps->clear();
  for (const TAppTotal& app : FShown) {
    auto* item = new QTreeWidgetItem(ListView_Apps);
    // An empty id marks the traffic no application could be named for.
    const bool other = app.App.empty();
    item->setText(kName, other ? (sources.isEmpty() ? tr("その他") : sources)
                               : QString::fromStdString(app.Name.empty() ? app.App : app.Name));
    item->setText(kReceived, Bytes(app.Bytes.Received));
    item->setText(kSent, Bytes(app.Bytes.Sent));
    item->setText(kBoth, Bytes(app.Bytes.Both()));
    for (int column = kReceived; column < kColumns; ++column)
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    const QString tip =
        other ? tr("どのアプリのものか分からない通信 (UDP、ほかのユーザーやシステムのプログラム、"
                   "短い接続、プロトコルのオーバーヘッド) と、記録していなかった間の通信です。")
              : QString::fromStdString(app.App);
    // The tooltip repeats the sources, which the name column may cut short, above the general
    // explanation.
    const QString full = other && !sources.isEmpty() ? sources + QLatin1Char('\n') + tip : tip;
    for (int column = 0; column < kColumns; ++column) item->setToolTip(column, PlainTip(full));
  }
}
