// The start-up splash: shown on the monitor where the main window will stand while the
// program starts, closed once the main window is up.
#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;

namespace vz {

class Tpreload_form : public QWidget {
 public:
  explicit Tpreload_form(QWidget* parent = nullptr);

  // The saved main window position picks the monitor; both -1: the point (10, 10).
  void show_splash(int saved_left, int saved_top);
  void close_splash(QWidget* main_window);

  // The point whose monitor the splash is centred on.
  static QPoint monitor_point(int saved_left, int saved_top);

  QLabel* Panel2;
};

Tpreload_form* preload_form();
void create_preload_form();

}  // namespace vz
