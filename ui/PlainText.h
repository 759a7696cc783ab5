// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTextDocument>

// Text from outside (a process's name, an interface's, a file's) shown as
// itself where Qt takes text that looks like markup for rich text (tooltips,
// balloons): a program named "<h1>BIG" must not dress its row up. Text that
// does not look so is left as it is.
inline QString PlainRichText(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

// What Qt shows of a text it may take for rich text: for tests that read a
// tooltip back from its widget.
inline QString ShownText(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}
