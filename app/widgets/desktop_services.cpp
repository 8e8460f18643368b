/*
 * Connects the program's desktop hooks to Qt. install_desktop_services() replaces the message box,
 * the document opener and the source of system colours; from then on callers reach the functions
 * here through those hooks. The box and the colour lookup both test for an application object
 * first and have an answer without one. refresh_foreground_flag() stands apart: it takes a
 * snapshot, so it must be called again to keep the flag current.
 */
#include "app/widgets/desktop_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPalette>
#include <QString>
#include <QUrl>
#include <QWindow>

#include "base/state/global_state.h"
#include "base/util/colors.h"
#include "base/util/message_dlg.h"
#include "base/util/open_hook.h"

namespace vz {

namespace {

int show_box(const std::string& text, int kind, int buttons) {
  if (!qApp) return res_none;
  // The owner is cast without a check, so whatever message_dlg_owner() returns must be a QWidget
  // or null. With a widget as parent the box stays in front of it.
  QMessageBox box(static_cast<QWidget*>(message_dlg_owner()));
  box.setText(QString::fromStdString(text));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // a name or address in it can be copied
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
  // A request without a known button bit gets Ok, so the box can still be answered.
  box.setStandardButtons(set ? set : QMessageBox::Ok);
  const auto pressed = QMessageBox::StandardButton(box.exec());
  // Translates Qt's button back to the program's own result code through the same table that chose
  // the buttons.
  for (const auto& m : kButtons)
    if (m.button == pressed) return m.result;
  return res_cancel;  // closed without a button
}

}  // namespace

namespace {

// A system colour carries the classic system-colour index in its low byte; the ones
// the program uses map onto the palette's roles.
QPalette::ColorRole palette_role(uint32_t index) {
  // An index without a case of its own falls back to the window colour, so the lookup has an
  // answer for every number.
  switch (index) {
    case 5: return QPalette::Base;              // window background
    case 8: return QPalette::Text;              // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;           // button face
    case 16: return QPalette::Mid;              // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;            // button highlight
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 7: return QPalette::WindowText;        // menu text
    default: return QPalette::Window;           // desktop, menus, faces
  }
}

color_t palette_colour(uint32_t index) {
  // There is no palette before the GUI application exists; the index itself then comes back as the
  // colour.
  if (!qGuiApp) return index;
  const QColor q = QGuiApplication::palette().color(palette_role(index));
  return rgb_color(uint8_t(q.red()), uint8_t(q.green()), uint8_t(q.blue()));
}

}  // namespace

// A path must not be parsed as a URL: in "/tmp/a#1.txt" the part after the # would become a
// fragment, whereas fromLocalFile() keeps it in the name.
QUrl document_url(const std::string& path_or_address) {
  const QString text = QString::fromStdString(path_or_address);
  return is_web_address(path_or_address) ? QUrl(text) : QUrl::fromLocalFile(text);
}

void install_desktop_services() {
  message_box_hook() = show_box;
  open_document_hook() = [](const std::string& path) { return QDesktopServices::openUrl(document_url(path)); };
  set_system_colour_source(&palette_colour);
}

void refresh_foreground_flag() {
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  // Both conditions count: an active application without a focused window is not reported as being
  // in front.
  set_app_is_foreground(active && QGuiApplication::focusWindow() != nullptr);
}

}  // namespace vz
