// The automatic submap build window ("Auto build map"): the operator carries a mobile
// beacon to up to ten measuring points whose X and Y are known and records there the
// distances it measures to every device it hears; "Calculate beacons locations" then
// places every awake stationary beacon heard at three points or more by intersecting the
// circles around the points, and writes the result to the beacon as its manual location.
// The beacon heights are taken from their height rows, which the parameter panel offers
// while the window is shown. Made once, shown on demand; GUI thread only.
#pragma once

#include <QDialog>
#include <QPushButton>

#include <array>
#include <memory>
#include <string>

#include "map/data/auto_build_submap.h"
#include "map/tools/auto_build_links.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QTimer;
class QToolButton;

namespace vz {

class tfloatedit_wrap;

// The calculate button turns lime once a calculation ran.
class calibrate_location_button_t final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  bool calculated = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class Tbuild_sm_by_rovik_form : public QDialog {
 public:
  explicit Tbuild_sm_by_rovik_form(QWidget* parent = nullptr);
  ~Tbuild_sm_by_rovik_form() override;
  void set_links(auto_build_links* links);

  void open_window();
  // A pair distance of the distance table, handed to every point A to J.
  void add_pair_distance(int32_t transmitter, int32_t receiver, float metres);
  void calculate_beacon_locations();
  void select_point(int32_t index);
  void fill_distances_grid();
  void show_message(const std::string& text, double seconds);
  void default_rovik(int32_t index);
  void switch_height_rows(bool shown);
  // One beat of Timer1.
  void timer_tick();

  // ---- a point's controls ----
  void save_click(int32_t index);
  void choose_rovik_popup(int32_t index);
  void set_rovik(int32_t index, int32_t address);
  void edit_enter(int32_t index);
  void refresh(int32_t index);

  // ---- state, for tests ----
  const auto_build_points& points() const { return points_; }
  bool points_made() const { return points_made_; }
  bool calculated() const { return calculate_button_->calculated; }
  int32_t selected_point() const { return selected_; }
  std::string message_text() const;
  double message_expiry() const { return message_expiry_; }
  QMenu* rovik_popup() const { return popup_; }

  struct point_controls {
    QLabel* caption = nullptr;
    QLineEdit* x_edit = nullptr;
    QLineEdit* y_edit = nullptr;
    QToolButton* lock = nullptr;
    std::unique_ptr<tfloatedit_wrap> x_wrap, y_wrap;
  };
  const point_controls& controls(int32_t index) const { return controls_[size_t(index)]; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void make_points();
  void update_location_caption(int32_t index);
  void update_save_caption(int32_t index);
  void rovik_menu_click(int32_t index, int32_t address);

  auto_build_links* links_;
  auto_build_points points_ = make_auto_build_points();
  std::array<point_controls, kAutoBuildPoints> controls_;
  bool points_made_ = false;
  int32_t selected_ = -1;
  double message_expiry_ = 0;

  QWidget* points_panel_;
  calibrate_location_button_t* calculate_button_;
  QPlainTextEdit* memo_;
  QLabel* distances_label_;
  QTableWidget* distances_grid_;
  QPushButton* close_button_;
  QPushButton* save_close_button_;
  QMenu* popup_;
  QTimer* timer_;
};

}  // namespace vz
