/*
 * Holds the replaceable function that opens a document, by default through the desktop as a local
 * file.
 */
#include "app/util/open_hook.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace vz {

open_document_fn& open_document_hook() {
  static open_document_fn hook = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  return hook;
}

}  // namespace vz
