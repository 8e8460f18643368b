// The distance window ("Distance"): the ultrasound distance between two chosen beacons,
// one transmitting and one receiving, in very large digits with averaging and outlier
// filtering, the recent raw values, a signal-quality gauge and an update counter. Made
// once at start-up; the polling asks the receiving beacon for dumps while it shows.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "diagnostics/pairdist/pair_distance.h"
#include "diagnostics/pairdist/pairdist_links.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace vz {

class tintedit_wrap;
class tfloatedit_wrap;
class trobot_vodudoduz_parameters;

class Tlarge_distance_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tlarge_distance_form(pairdist_devices& devices, QWidget* parent = nullptr);
  ~Tlarge_distance_form() override;

  void open();
  void validate_pair();
  void set_direction(int32_t mode);
  void set_direction_caption();
  void set_freeze_caption();
  // A polling beat reached this device: when it is the second box's beacon, the receiving
  // beacon is asked for a dump. False when no request was made.
  bool request_measurement(trobot_vodudoduz_parameters& device);
  void take_rcv_dump(uint8_t receiver, const ultrasound_rcv_request& request, const ultrasound_rcv_data& dump,
                     const uint8_t* raw, size_t raw_length);
  void add_distance(uint8_t transmitter, uint8_t receiver, float metres);
  void set_quality(uint8_t receiver, float percent);
  void refresh_buffer_list();
  void clear_ring();
  void fit_distance_font();
  // The picture's file name; the window is saved as PNG into the distances folder.
  std::string save_picture();
  void Timer1Timer();

  const pair_distance_model& model() const { return model_; }
  tintedit_wrap& first_wrap() { return *beacon_adr_wrap_; }
  tintedit_wrap& second_wrap() { return *beacon_adr2_wrap_; }
  tintedit_wrap& averaging_wrap() { return *averaging_wrap_; }
  tfloatedit_wrap& filtering_wrap() { return *filtering_wrap_; }

  QPushButton* to_from_beacon_button = nullptr;
  QLabel* from_to_label = nullptr;
  QLineEdit* beacon_adr_edit = nullptr;
  QLineEdit* beacon_adr2_edit = nullptr;
  QCheckBox* averaging_enable = nullptr;
  QLineEdit* averaging_edit = nullptr;
  QCheckBox* filtering_enable = nullptr;
  QLineEdit* filtering_size_edit = nullptr;
  QPushButton* clear_button = nullptr;
  QLabel* panel_main = nullptr;
  QWidget* quality_panel = nullptr;
  QWidget* quality_gauge_panel = nullptr;
  QWidget* quality_digits_panel = nullptr;
  QLabel* quality_label = nullptr;
  QListWidget* raw_buffer_list = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* capture_button = nullptr;
  QPushButton* clear_captures_button = nullptr;
  QTimer* Timer1 = nullptr;
  bool freeze = false;
  int32_t picture_counter = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync_ring_settings();
  void paint_gauge();

  pairdist_devices& devices_;
  pair_distance_model model_;
  std::unique_ptr<tintedit_wrap> beacon_adr_wrap_, beacon_adr2_wrap_, averaging_wrap_;
  std::unique_ptr<tfloatedit_wrap> filtering_wrap_;
  bool placed_ = false;
  QString placed_screen_;
};

// The program's one blink flag of the windows that blink their status.
bool& status_blink_flag();

}  // namespace vz
