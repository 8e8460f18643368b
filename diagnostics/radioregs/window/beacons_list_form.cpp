/*
 * Shows the beacon lines in a read-only text box and saves them to numbered files. Opening and
 * Refresh both read the device list afresh, while saving takes the text already in the box, so the
 * file matches what the operator sees even if the network has changed since. The save counter
 * lives in the window object and numbers the next file.
 */
#include "diagnostics/radioregs/window/beacons_list_form.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "base/util/message_dlg.h"
#include "diagnostics/radioregs/beacons_list.h"
#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

Tbeacons_list_form::Tbeacons_list_form(beacons_list_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("beacons_list_form");
  setWindowTitle("List of beacons in network");
  auto* layout = new QVBoxLayout(this);
  devices_memo = new QPlainTextEdit(this);
  devices_memo->setObjectName("devices_memo");
  devices_memo->setReadOnly(true);
  devices_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = devices_memo->font();
  mono.setFamily("monospace");
  mono.setStyleHint(QFont::Monospace);
  devices_memo->setFont(mono);
  layout->addWidget(devices_memo);
  auto* buttons = new QHBoxLayout;
  // Takes the member pointer by reference, so the call both creates the button and stores it; the
  // order of the calls is the order in the row.
  auto button = [&](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons->addWidget(b);
  };
  button(refresh_button, "refresh_button", "Refresh");
  button(save_button, "save_button", "Save");
  button(close_button, "close_button", "Close");
  layout->addLayout(buttons);
  connect(refresh_button, &QPushButton::clicked, this, [this] { refresh_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  resize(520, 400);
}

void Tbeacons_list_form::open_window() {
  // The placed_ flag is handed over so that centring happens on the first opening only; later
  // openings keep the place the operator chose.
  centre_once(*this, placed_);
  show();
  raise();
  fill_list();
}

void Tbeacons_list_form::fill_list() {
  devices_memo->clear();
  // A null device list yields no lines, so the box is then simply left empty.
  for (const std::string& line : beacons_list_lines(devices_.device_list()))
    devices_memo->appendPlainText(QString::fromStdString(line));
}

std::string Tbeacons_list_form::save_buttonClick() {
  std::vector<std::string> lines;
  const QString text = devices_memo->toPlainText();
  // Splitting an empty text would give one empty line, so an empty box is kept apart and saves no
  // lines.
  if (!text.isEmpty())
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
  const std::string path = logs_folder() + beacons_list_file_name(file_stamp_date(), save_counter_);
  std::string error;
  if (!write_text_lines(path, lines, &error)) {
    message_dlg(error, dlg_error, btn_ok);
    return {};
  }
  // Reached only after a successful write: the first file ends in 000, and a failed save before
  // the next one leaves 001 free to be tried again.
  ++save_counter_;
  return path;
}

}  // namespace vz
