/*
 * Shows a small always-on-top window with a fixed text while the program starts, then gives the
 * front place to the main window. The instance must be created before preload_form() is used to
 * reach it.
 */
#include "app/tools/preload_form.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "base/state/build_profile.h"
#include "app/tools/window_instance.h"

namespace vz {

Tpreload_form::Tpreload_form(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Vodudoduz starting");
  auto* layout = new QVBoxLayout(this);
  Panel2 = new QLabel("Starting vodudoduz. Please wait  ...", this);
  Panel2->setTextFormat(Qt::PlainText);
  QFont bold = Panel2->font();
  bold.setBold(true);
  Panel2->setFont(bold);
  layout->addWidget(Panel2, 0, Qt::AlignTop | Qt::AlignHCenter);
  resize(360, 120);
}

QPoint Tpreload_form::monitor_point(int saved_left, int saved_top) {
  if (saved_left == -1 && saved_top == -1) return {10, 10};
  // The offset moves the point well inside the monitor: a window saved at (-8, -8) gives (92, 92).
  return {saved_left + 100, saved_top + 100};
}

void Tpreload_form::show_splash(int saved_left, int saved_top) {
  setWindowTitle(QString::fromStdString("Starting Vodudoduz " + current_profile().mode_name()));
  QScreen* screen = QGuiApplication::screenAt(monitor_point(saved_left, saved_top));
  // No monitor holds the point when, for example, the saved one is no longer connected.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) move(screen->geometry().center() - rect().center());
  show();
  // Lets the splash be drawn now, before the caller goes on with its start-up work.
  QCoreApplication::processEvents();
}

void Tpreload_form::close_splash(QWidget* main_window) {
  resize(0, 0);
  // Replaces the flags and so drops stay-on-top. Qt also hides a visible widget when its flags
  // change.
  setWindowFlags(Qt::Window);
  if (main_window) {
    main_window->raise();
    main_window->activateWindow();
  }
  close();
}

Tpreload_form* preload_form() { return window_instance<Tpreload_form>::get(); }
void create_preload_form() { window_instance<Tpreload_form>::create(); }

}  // namespace vz
