// SPDX-License-Identifier: MIT
// The command line of --record: what it takes and what it refuses, with
// the words as the user typed them.
#include "recorder/RecordCommandLine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>

namespace {

using TAction = TRecordCommandLine::TAction;

// The tests feed word lists to ParseRecordCommandLine and check the Action, Wait, ConfigFile and
// Text it returns. Parse puts the program name in front, as in a real argument list, so a case
// holds only the words after it.
TRecordCommandLine Parse(QStringList words) {
  words.prepend(QStringLiteral("zindrel"));
  return ParseRecordCommandLine(words);
}

TEST(RecordCommandLine, TakesTheRecordersOptions) {
  // The cases vary one dash against two, the order of the options, and a --config value given as
  // its own word or after '='.
  const struct {
    QStringList Words;
    bool Wait;
    std::string Config;
  } cases[] = {
      {{"--record"}, false, ""},
      {{"--record", "--wait"}, true, ""},
      {{"-record", "-wait"}, true, ""},
      {{"--wait", "--record", "--config", "/tmp/a b.ini"}, true, "/tmp/a b.ini"},
      {{"--record", "--config=cfg.ini"}, false, "cfg.ini"},
  };
  for (const auto& c : cases) {
    const TRecordCommandLine line = Parse(c.Words);
    EXPECT_EQ(line.Action, TAction::Run)
        << c.Words.join(' ').toStdString() << ": " << line.Text.toStdString();
    EXPECT_EQ(line.Wait, c.Wait) << c.Words.join(' ').toStdString();
    // Only the last path component is compared, so cfg.ini matches whether ConfigFile stays
    // relative or becomes absolute. An empty Config expects an empty file name.
    EXPECT_EQ(std::filesystem::path(line.ConfigFile).filename(),
              std::filesystem::path(c.Config).filename())
        << c.Words.join(' ').toStdString();
  }
}

// One line naming the word as typed, and where to look.
TEST(RecordCommandLine, RefusesWhatItDoesNotTake) {
  // Named is the piece the message must contain. The first three cases include the quotes, so the
  // word has to appear quoted exactly as typed.
  const struct {
    QStringList Words;
    const char* Named;
  } cases[] = {
      {{"--record", "--bogus"}, "'--bogus'"},     {{"--record", "--config"}, "'--config'"},
      {{"--record", "extra"}, "'extra'"},         {{"--record", "--config", "/"}, "/"},
      {{"--record", "--config", ""}, "--config"},
  };
  for (const auto& c : cases) {
    const TRecordCommandLine line = Parse(c.Words);
    EXPECT_EQ(line.Action, TAction::Error) << c.Words.join(' ').toStdString();
    EXPECT_TRUE(line.Text.contains(QString::fromUtf8(c.Named)))
        << c.Words.join(' ').toStdString() << ": " << line.Text.toStdString();
    EXPECT_TRUE(line.Text.contains(QStringLiteral("--help"))) << line.Text.toStdString();
    EXPECT_FALSE(line.Text.contains(QLatin1Char('\n'))) << line.Text.toStdString();
  }
}

TEST(RecordCommandLine, HelpNamesTheUsageAndWait) {
  const TRecordCommandLine line = Parse({"--record", "--help"});
  // An assertion rather than an expectation: the usage checks below mean nothing on another
  // action's text.
  ASSERT_EQ(line.Action, TAction::Help);
  EXPECT_TRUE(line.Text.contains(QStringLiteral("--record [--config FILE] [--wait]")))
      << line.Text.toStdString();
  EXPECT_TRUE(line.Text.contains(QStringLiteral("--wait")));
}

}  // namespace

int main(int argc, char** argv) {
  // Lives until the last test has run, so Qt code that needs an application object finds one.
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
