// SPDX-License-Identifier: MIT
#include "totals/TotalsTable.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "core/NameText.h"
#include "history/ByteUnits.h"

namespace {

// Lays a finished report out as lines for a terminal, a block for each entry with a blank line
// between blocks. A block has a heading, a table of received and sent bytes and, where the entry
// has an allowance, three lines about it. The rows are collected before Table formats them,
// because the column widths depend on the widest label. Labels are translated first and measured
// afterwards, so the columns fit the language in use. The lines are joined into one string at the
// very end.
QString Tr(const char* text) {
  return QCoreApplication::translate("TTotals", text);
}

QString Bytes(std::int64_t count) {
  return QString::fromStdString(FormatBytes(count));
}

// Columns on a terminal: East Asian wide characters take two.
int Width(const QString& text) {
  // "今日" measures 4 and "eth0" also 4, so labels of both kinds line up. Counting characters would
  // shift the columns after Japanese labels.
  int width = 0;
  for (const QChar c : text) width += c.unicode() >= 0x1100 ? 2 : 1;
  return width;
}

// Text already wider than the column comes back unpadded and uncut; the max keeps the number of
// spaces from going negative.
QString PadRight(const QString& text, int width) {
  return text + QString(std::max(0, width - Width(text)), QLatin1Char(' '));
}

QString PadLeft(const QString& text, int width) {
  return QString(std::max(0, width - Width(text)), QLatin1Char(' ')) + text;
}

// Works on whole hundredths without floating point. The second part is filled to two digits: 1205
// gives "12.05", not "12.5".
QString Percent(std::int64_t hundredths) {
  return QStringLiteral("%1.%2")
      .arg(hundredths / 100)
      .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// Label, received, sent: the labels' column as wide as its widest.
void Table(QStringList& lines, const std::vector<std::pair<QString, TTrafficTotals>>& rows) {
  const QString received = Tr(QT_TRANSLATE_NOOP("TTotals", "受信"));
  const QString sent = Tr(QT_TRANSLATE_NOOP("TTotals", "送信"));
  int labels = 0;
  for (const auto& [label, bytes] : rows) labels = std::max(labels, Width(label));
  // Ten columns at least, and more where a translated heading needs them, so headings and figures
  // share one right edge.
  const int column = std::max({10, Width(received), Width(sent)});
  // The heading line pads an empty label to the labels' width, which puts the two headings above
  // their figures.
  lines << QStringLiteral("  ") + PadRight(QString(), labels) + QStringLiteral("  ") +
               PadLeft(received, column) + QStringLiteral("  ") + PadLeft(sent, column);
  for (const auto& [label, bytes] : rows)
    lines << QStringLiteral("  ") + PadRight(label, labels) + QStringLiteral("  ") +
                 PadLeft(Bytes(bytes.Received), column) + QStringLiteral("  ") +
                 PadLeft(Bytes(bytes.Sent), column);
}

}  // namespace

std::string TotalsTable(const TTotalsReport& report) {
  QStringList lines;
  for (const TTotalsEntry& e : report.Entries) {
    // Put before a block rather than after it, so the text neither starts nor ends with an empty
    // line.
    if (!lines.isEmpty()) lines << QString();
    if (e.Group) {
      // The group can be listed for its allowance alone, with no members; a "-" then stands in the
      // brackets.
      const QString members = e.Members.empty() ? QStringLiteral("-") : QString::fromStdString([&] {
        std::string text;
        for (const std::string& m : e.Members)
          text += (text.empty() ? "" : ", ") + PrintableName(m);
        return text;
      }());
      // Looked up under THistoryKeeper instead of TTotals, so the translation must exist in that
      // context.
      lines << QCoreApplication::translate(
                   "THistoryKeeper",
                   QT_TRANSLATE_NOOP("THistoryKeeper", "すべての物理インターフェース")) +
                   QStringLiteral(" (%1: %2)").arg(QString::fromStdString(e.Name), members);
    } else {
      lines << QString::fromStdString(PrintableName(e.Name));
    }
    // Without a row kind the table shows the four fixed spans; with one, the rows asked for take
    // their place.
    std::vector<std::pair<QString, TTrafficTotals>> rows;
    if (e.RowKind == TTotalsOptions::TRows::None) {
      rows = {{Tr(QT_TRANSLATE_NOOP("TTotals", "今日")), e.Today.Bytes},
              {Tr(QT_TRANSLATE_NOOP("TTotals", "昨日")), e.Yesterday.Bytes},
              {Tr(QT_TRANSLATE_NOOP("TTotals", "今月 (%1)"))
                   .arg(QString::fromStdString(e.ThisMonth.Label)),
               e.ThisMonth.Bytes},
              {Tr(QT_TRANSLATE_NOOP("TTotals", "先月 (%1)"))
                   .arg(QString::fromStdString(e.LastMonth.Label)),
               e.LastMonth.Bytes}};
    } else {
      for (const TTotalsRow& r : e.Rows) rows.push_back({QString::fromStdString(r.Label), r.Bytes});
    }
    Table(lines, rows);
    if (e.Allowance) {
      const TTotalsAllowance& a = *e.Allowance;
      // The numbered places let a translation put the figures in another order, as the Japanese
      // does with %2 before %1. The five texts are filled in by one call, so none of them is
      // searched for places again. The last one is the period's end, worded as the day of the
      // switch.
      lines << QStringLiteral("  ") +
                   Tr(QT_TRANSLATE_NOOP("TTotals",
                                        "上限: %2 のうち %1 を使用 (%3 %)、期間は %4 から、%5 "
                                        "に切り替え"))
                       .arg(Bytes(a.Use.Used), Bytes(a.Use.Limit), Percent(a.Use.PercentHundredths),
                            QString::fromStdString(LocalDateText(a.Period.Start)),
                            QString::fromStdString(LocalDateText(a.Period.End)));
      lines << QStringLiteral("  ") +
                   Tr(QT_TRANSLATE_NOOP("TTotals", "期末の見込み: %1、残り %2 日で 1 日あたり %3"))
                       .arg(Bytes(a.Use.Projected))
                       .arg(a.Use.DaysLeft)
                       .arg(Bytes(a.Use.LeftPerDay));
      const QString thresholds = QString::fromStdString(ThresholdsText(a.Allowance.Thresholds));
      // Reached is 0 when no threshold has been reached, and the line then leaves that part out
      // instead of naming 0 %.
      lines << QStringLiteral("  ") +
                   (a.Reached > 0
                        ? Tr(QT_TRANSLATE_NOOP("TTotals", "しきい値: %1 % (%2 % に到達)"))
                              .arg(thresholds)
                              .arg(a.Reached)
                        : Tr(QT_TRANSLATE_NOOP("TTotals", "しきい値: %1 %")).arg(thresholds));
    }
  }
  // A report with no entries gives an empty string, not a lone newline. Otherwise the last line
  // ends with a newline like the others.
  return lines.isEmpty() ? std::string()
                         : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}
