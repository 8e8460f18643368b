/*
 * Shows message boxes through two replaceable functions: one says whether dialogs are allowed, the
 * other shows the box and returns the result code. message_dlg() asks the first and calls the
 * second on a yes. Until the first is replaced it answers no, so message_dlg() returns res_none
 * and shows nothing.
 */
#include "app/util/message_dlg.h"

#include <QApplication>
#include <QMessageBox>

namespace vz {

namespace {

int show_box(const std::string& text, int kind, int buttons) {
  // A QMessageBox cannot be made without an application object.
  if (!qApp) return res_none;
  QMessageBox box;
  box.setText(QString::fromStdString(text));
  switch (kind) {
    case dlg_warning: box.setIcon(QMessageBox::Warning); break;
    case dlg_error: box.setIcon(QMessageBox::Critical); break;
    case dlg_information: box.setIcon(QMessageBox::Information); break;
    case dlg_confirmation: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct mapping {
    int bit;
    QMessageBox::StandardButton button;
    int result;
  };
  static const mapping kButtons[] = {
      {btn_yes, QMessageBox::Yes, res_yes},          {btn_no, QMessageBox::No, res_no},
      {btn_ok, QMessageBox::Ok, res_ok},             {btn_cancel, QMessageBox::Cancel, res_cancel},
      {btn_abort, QMessageBox::Abort, res_abort},    {btn_retry, QMessageBox::Retry, res_retry},
      {btn_ignore, QMessageBox::Ignore, res_ignore},
  };
  QMessageBox::StandardButtons set;
  for (const auto& m : kButtons)
    if (buttons & m.bit) set |= m.button;
  // When no known button bit is set, an Ok button still gives the operator a way to answer.
  box.setStandardButtons(set ? set : QMessageBox::Ok);
  const auto pressed = QMessageBox::StandardButton(box.exec());
  for (const auto& m : kButtons)
    if (m.button == pressed) return m.result;
  return res_cancel;  // closed without a button
}

}  // namespace

std::function<bool()>& dialogs_enabled_source() {
  static std::function<bool()> source = [] { return false; };
  return source;
}

// Returned by reference so that callers can assign a replacement. The default is set up at the
// first call, whatever the order of static initialisation.
message_box_fn& message_box_hook() {
  static message_box_fn hook = show_box;
  return hook;
}

int message_dlg(const std::string& text, int kind, int buttons) {
  if (!dialogs_enabled_source() || !dialogs_enabled_source()()) return res_none;
  return message_box_hook()(text.substr(0, 255), kind, buttons);
}

}  // namespace vz
