// The program's file questions (a file to open, a name to save under, a folder). They answer
// as the toolkit's static questions do: the chosen path, or empty when the operator cancels.
// Every question is asked through one file dialog kept for the program's life. The toolkit's
// dialog writes its state (last folder, history, view) to its settings file each time one is
// destroyed, and that write flushes the file to disk: with a dialog made and destroyed per
// question, each closing waited on the disk on the GUI thread. The kept dialog saves once,
// at the program's end, and between questions it remembers where the last one ended.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vz {

struct file_question {
  QWidget* parent = nullptr;
  QString caption;  // empty: the toolkit's own title for the kind of question
  // A folder to start in, or a file (the dialog starts in its folder with its name in the
  // name box); empty, or a folder that is not there: where the last question ended.
  QString start;
  // Set: the name in the name box, whatever start names.
  std::optional<QString> name;
  QString filter;                      // "Text (*.txt);;All (*)"; empty: every file
  QString* selected_filter = nullptr;  // read to choose the filter, written with the one used
  QFileDialog::FileMode file_mode = QFileDialog::ExistingFile;
  QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
  QFileDialog::Options options;
  // Called with the dialog set up, just before it opens; connections made with `scope` as
  // their context end with the question.
  std::function<void(QFileDialog& dialog, QObject* scope)> prepare;
};

// The files chosen, or none when the question was cancelled.
QStringList ask_files(const file_question& question);

QString open_file_name(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       QString* selected_filter = nullptr, QFileDialog::Options options = {});
QString save_file_name(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       QString* selected_filter = nullptr, QFileDialog::Options options = {});
QString existing_directory(QWidget* parent, const QString& caption, const QString& start,
                           QFileDialog::Options options = QFileDialog::ShowDirsOnly);

}  // namespace vz
