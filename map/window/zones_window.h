// The zones window: the limiting zones in a grid (kind, mode, active, visible), the
// settings of the selected zone, the map save, and the transfer to the modem behind it.
// Made once, shown on demand. GUI thread only.
#pragma once

#include <QWidget>

#include "map/data/limiting_zone_model.h"
#include "map/window/zone_transfer.h"

class QComboBox;
class QMenu;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vz {

class Tzones_form : public QWidget, public zones_window_link {
 public:
  enum column { col_name, col_kind, col_mode, col_active, col_visible, col_count };

  Tzones_form(tlimiting_zones& zones, tzones_transfer& transfer, QWidget* parent = nullptr);

  bool exists() override { return true; }
  bool shown() override { return isVisible(); }
  void start_upload(int32_t index) override { transfer_.start_modem_uploading(index); }
  void refill_grid() override;
  void show_selection(tlimiting_zone* zone) override;

  // Shows the window, refills it, switches the map to zone editing and selects the last zone.
  void open_editor();
  // A press on a grid cell, x pixels into it (the "+" row is the last one).
  void grid_click(int row, int col, int x_in_cell);
  // A right press on a grid row: the zone's menu ("Clear all points", "Delete zone"), none
  // for the "+" row. The grid opens it where it was pressed.
  QMenu* grid_popup(int row);
  // The grid's popup on a zone row: its two commands.
  void clear_all_points(int row);
  void delete_zone(int row);
  void save(bool close);

  QTableWidget* grid() const { return grid_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* save_close_button() const { return save_close_; }
  QPushButton* close_button() const { return close_; }
  QSpinBox* line_width_edit() const { return line_width_; }
  QDoubleSpinBox* zmin_edit() const { return zmin_; }
  QComboBox* mode_combo() const { return mode_; }
  QDoubleSpinBox* value_edit_box() const { return value_edit_; }

 private:
  void fill_settings();
  void settings_changed();
  void step_kind(tlimiting_zone& z);
  enum class value_edit { alarm_distance, alarm_time, track_distance };
  void open_value_edit(int row, value_edit what);
  void confirm_value_edit();

  tlimiting_zones& zones_;
  tzones_transfer& transfer_;
  QTableWidget* grid_;
  QWidget* drawing_panel_;
  QWidget* geofencing_panel_;
  QSpinBox* line_width_;
  QPushButton* colour_;
  QDoubleSpinBox *zmin_, *zmax_, *radius_;
  QComboBox* mode_;
  QSpinBox* rovik_;
  QPushButton *save_, *save_close_, *close_;
  QDoubleSpinBox* value_edit_;
  value_edit editing_ = value_edit::alarm_distance;
  int32_t editing_zone_ = -1;  // id of the zone whose value edit is open
  bool filling_ = false;
  bool busy_ = false;
};

}  // namespace vz
