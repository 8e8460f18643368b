// The pictures in docs/ come from the window tests: with VZ_SAVE_PICTURES naming the
// repository folder, a test keeps its window's picture as docs/<name>. Without it nothing
// is written.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace testsupport {

inline void save_doc_picture(QWidget& window, const char* name) {
  const char* root = std::getenv("VZ_SAVE_PICTURES");
  if (!root) return;
  QCoreApplication::processEvents();
  window.grab().save(QString(root) + "/docs/" + name, "PNG");
}

}  // namespace testsupport
