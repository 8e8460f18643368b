// The receive oscilloscope with signal recording: a second window on the plain
// oscilloscope's design, with its own frame model, zoom history and current device, that
// records received signals into the AI log. Its dumps carry the device's time stamp and
// inertial values (option flag 2); each fresh frame it draws while recording gives the
// log its header, and the signal's samples come in chunks from the device's packs.
//
// Differences from the plain window: no frequency bars (the "Colored frequencies" mode
// reads one byte per sample), the trigger markers only once "Trigger" is checked, the
// caption "Oscilloscope (AI) " and pictures named "oscilloscope_ai_", and the recording
// panel. Created once at start-up; GUI thread only.
#pragma once

#include <memory>

#include "diagnostics/rxosc/ai_log.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz {

class tfloatedit_wrap;
class tintedit_wrap;

// The AI window's own frame model, as long as the program runs.
tsignal_frames& ai_oscilloscope_frames();

class Tusound_rx_ai_form final : public Tusound_rx_form {
 public:
  explicit Tusound_rx_ai_form(QWidget* parent = nullptr);
  ~Tusound_rx_ai_form() override;

  // As the plain window's; the first call makes the recording panel's wrappers.
  void open_window(int32_t kind, bool bench);
  void lay_out() override;
  void start_buttonClick();
  void check_checkboxChange();
  // A chunk record of kind ':' from the device's packs.
  void ai_log_add_frame(const uint8_t* payload, size_t length);
  int32_t ai_log_records_wanted();
  tai_log& ai_log() { return *log_; }

  QCheckBox* show_trigger_check = nullptr;
  QWidget* Panel1 = nullptr;
  QLineEdit* distance_m_edit = nullptr;
  QLineEdit* temper_c_edit = nullptr;
  QLineEdit* samples_n_learn_edit = nullptr;
  QLineEdit* samples_n_check_edit = nullptr;
  QLineEdit* check_index_edit = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* start_button = nullptr;
  QCheckBox* check_checkbox = nullptr;
  QLabel* rec_label = nullptr;

  // The panel's wrappers; null until the first opening.
  tfloatedit_wrap* distance_wrap() { return distance_wrap_.get(); }
  tintedit_wrap* temperature_wrap() { return temperature_wrap_.get(); }
  tintedit_wrap* learn_wrap() { return learn_wrap_.get(); }
  tintedit_wrap* check_samples_wrap() { return check_samples_wrap_.get(); }
  tintedit_wrap* check_index_wrap() { return check_index_wrap_.get(); }

 protected:
  void frame_taken(const ultrasound_rcv_data& data) override;

 private:
  class settings_source;
  class messages;

  std::unique_ptr<settings_source> settings_;
  std::unique_ptr<messages> messages_;
  std::unique_ptr<tai_log> log_;
  std::unique_ptr<tfloatedit_wrap> distance_wrap_;
  std::unique_ptr<tintedit_wrap> temperature_wrap_, learn_wrap_, check_samples_wrap_, check_index_wrap_;
};

}  // namespace vz
