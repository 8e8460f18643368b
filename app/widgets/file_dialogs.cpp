#include "app/widgets/file_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

namespace vz {

namespace {

QPointer<QFileDialog>& kept_slot() {
  static QPointer<QFileDialog> dialog;
  return dialog;
}

// Made at the first question; gone when the application quits, which is where the toolkit
// saves its state. A parent window closed under an open question takes the dialog with it:
// the next question makes a new one.
QFileDialog* kept_dialog() {
  QPointer<QFileDialog>& dialog = kept_slot();
  if (dialog) return dialog;
  dialog = new QFileDialog;
  static bool quit_connected = false;
  if (!quit_connected) {
    quit_connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { delete kept_slot().data(); });
  }
  return dialog;
}

QString default_caption(const file_question& q) {
  if (q.accept_mode == QFileDialog::AcceptSave) return QFileDialog::tr("Save As");
  if (q.file_mode == QFileDialog::Directory) return QFileDialog::tr("Find Directory");
  return QFileDialog::tr("Open");
}

// Everything a question sets, so that none of the last question's choices stays: the
// folder and the name as the toolkit's static questions take them from `start`.
void set_up(QFileDialog& d, const file_question& q) {
  d.setOptions(q.options);
  d.setAcceptMode(q.accept_mode);
  d.setFileMode(q.file_mode);
  d.setWindowTitle(q.caption.isEmpty() ? default_caption(q) : q.caption);
  d.setSupportedSchemes({QStringLiteral("file")});
  d.setNameFilter(q.filter.isEmpty() ? QFileDialog::tr("All Files (*)") : q.filter);
  if (q.selected_filter && !q.selected_filter->isEmpty()) d.selectNameFilter(*q.selected_filter);
  QString folder, name;
  if (!q.start.isEmpty()) {
    const QFileInfo info(q.start);
    if (info.isDir()) {
      folder = info.absoluteFilePath();
    } else {
      name = info.fileName();
      if (QFileInfo(info.absolutePath()).isDir()) folder = info.absolutePath();
    }
  }
  if (q.name) name = *q.name;
  if (!folder.isEmpty()) d.setDirectory(folder);
  for (QAbstractItemView* view : d.findChildren<QAbstractItemView*>())
    if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
      view->clearSelection();
  if (!name.isEmpty()) {
    d.selectFile(name);
  } else if (auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    edit->clear();
  }
}

// Sets the dialog up for the question, asks it and takes the answer. A parent window closed
// under the open question may take the dialog with it.
QStringList asked(QFileDialog& dialog, const file_question& q) {
  set_up(dialog, q);
  QPointer<QFileDialog> d(&dialog);
  QObject scope;
  if (q.prepare) q.prepare(dialog, &scope);
  if (d->exec() != QDialog::Accepted || !d) return {};
  if (q.selected_filter) *q.selected_filter = d->selectedNameFilter();
  return d->selectedFiles();
}

}  // namespace

QStringList ask_files(const file_question& q) {
  QFileDialog* kept = kept_dialog();
  if (kept->isVisible()) {
    // A question asked while another is open gets a dialog of its own.
    QFileDialog one(q.parent);
    return asked(one, q);
  }
  QPointer<QFileDialog> d(kept);
  const Qt::WindowFlags flags = d->windowFlags();
  d->setParent(q.parent, flags);
  QStringList chosen = asked(*d, q);
  if (d) d->setParent(nullptr, flags);
  return chosen;
}

namespace {

file_question name_question(QWidget* parent, const QString& caption, const QString& start,
                            const QString& filter, QString* selected_filter, QFileDialog::Options options) {
  file_question q;
  q.parent = parent;
  q.caption = caption;
  q.start = start;
  q.filter = filter;
  q.selected_filter = selected_filter;
  q.options = options;
  return q;
}

}  // namespace

QString open_file_name(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       QString* selected_filter, QFileDialog::Options options) {
  return ask_files(name_question(parent, caption, start, filter, selected_filter, options)).value(0);
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       QString* selected_filter, QFileDialog::Options options) {
  file_question q = name_question(parent, caption, start, filter, selected_filter, options);
  q.file_mode = QFileDialog::AnyFile;
  q.accept_mode = QFileDialog::AcceptSave;
  return ask_files(q).value(0);
}

QString existing_directory(QWidget* parent, const QString& caption, const QString& start,
                           QFileDialog::Options options) {
  file_question q = name_question(parent, caption, start, {}, nullptr, options);
  q.file_mode = QFileDialog::Directory;
  return ask_files(q).value(0);
}

}  // namespace vz
