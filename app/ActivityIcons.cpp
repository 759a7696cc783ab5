// SPDX-License-Identifier: MIT
#include "app/ActivityIcons.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <exception>
#include <utility>

#include "core/BmpReader.h"
#include "core/Error.h"
#include "ui/Translations.h"

namespace {

// Reads an icon file, failing with the message the user sees.
QIcon LoadIconFile(const std::string& path) {
  const QString file = QString::fromStdString(path);
  QImageReader reader(file);
  const QImage image = reader.read();
  if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
  // Separates a file that cannot be opened from one that opens but holds no usable picture; each
  // has its own message.
  if (reader.error() == QImageReader::FileNotFoundError || !QFileInfo(file).isReadable()) {
    throw FileOpenError(path);
  }
  throw EZDError(ZD_TRANSLATE_NOOP("EZDError", "アイコン イメージが不正です: %1"), {path});
}

}  // namespace

QStringList TActivityIcons::Load(const std::string& folder, const QIcon& fallback) {
  static constexpr std::pair<TActivity, const char*> kFiles[] = {{TActivity::InOut, "inout.ico"},
                                                                 {TActivity::In, "in.ico"},
                                                                 {TActivity::Out, "out.ico"},
                                                                 {TActivity::Idle, "idle.ico"}};
  QStringList failures;
  for (const auto& [activity, name] : kFiles) {
    // Indexed by the activity's value, so the order of kFiles does not matter, but every value
    // must be below 4.
    QIcon& icon = FIcons[static_cast<std::size_t>(activity)];
    try {
      icon = LoadIconFile(folder + name);
    } catch (const std::exception& e) {
      // A failure costs only its own icon: the loop goes on, and the messages keep the order of
      // kFiles.
      icon = fallback;
      failures << ErrorText(e);
    }
  }
  return failures;
}

// The reference points into this object, so it must not outlive it. Before Load the icons are
// null.
const QIcon& TActivityIcons::For(TActivity activity) const {
  return FIcons[static_cast<std::size_t>(activity)];
}
