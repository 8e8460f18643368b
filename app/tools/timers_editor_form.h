// The timers editor: the operator changes the intervals of the eight action timers and
// moves any timer subscriber to another timer. Edits take effect only on Apply, which checks
// every interval first and applies nothing when one is out of range; the choices are stored
// in the settings file as override tables so that they hold after a restart. Default
// returns everything to the built-in values.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vz {

class taction_timers;
struct global_params;

class Ttimers_editor_form : public QWidget {
 public:
  // `main_window` places the window beside it; may be null.
  Ttimers_editor_form(taction_timers& timers, global_params& params, QWidget* main_window = nullptr);

  void show_window();
  void fill_grids();
  void set_status(const QString& text, bool error);
  void store_overrides();

  void apply_click();
  void default_click();

  QLabel* status_label;
  QTableWidget* timers_grid;
  QTableWidget* subscribers_grid;
  QPushButton* apply_button;
  QPushButton* default_button;
  QPushButton* close_button;

  // Writes the settings file (write_settings_file() when empty); true when written.
  std::function<bool()> save;

 private:
  void timers_cell_changed(int row, int column);
  void subscribers_cell_changed(int row, int column);
  void refresh_colours();
  void place();

  taction_timers& timers_;
  global_params& params_;
  QPointer<QWidget> main_window_;
  bool filling_ = false;
  bool window_placed_ = false;
  bool window_moved_ = false;
  QRect placed_;
};

// The program's window, created once at start-up; its menu item calls show.
Ttimers_editor_form* timers_editor_form();
void create_timers_editor_form(QWidget* main_window);
void timers_editor_show();

}  // namespace vz
