// The radio test emission window: makes the selected unit transmit a continuous carrier
// ("CTX mode") or a modulated emission ("Normal mode") at the chosen frequency, data rate
// and power, optionally with a carrier-sense threshold or a hopping test. The frequency
// is kept within the band profile of the selected unit. Under the radio test edition the
// window stays open for the whole run, sets the modem's data rate with the choice and
// gives the modem its default settings once. Stays on top, centred on the screen.
#pragma once

#include <QWidget>
#include <memory>

#include "diagnostics/radio/test_emission.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vz {

class choice_group;
class tfloatedit_wrap;
class tintedit_wrap;

class Tradio_test_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tradio_test_form(radio_devices& devices, QWidget* parent = nullptr);
  ~Tradio_test_form() override;

  // Needs a device list with a selected unit that is no robot; otherwise does nothing.
  void open_window();
  void refresh_frequency_range();
  void frequency_changed();
  void update_channel_count();
  // Timer1's tick: the band refresh, and the radio test edition's one default-settings run
  // once the modem's identification is complete.
  void timer_tick();
  // The controls as the emission buttons read them.
  emission_controls controls() const;

  // The default-settings action of the radio test edition runs once per program run.
  static bool& default_settings_pending();

  QLabel* freq_label = nullptr;
  QLineEdit* freq_edit = nullptr;
  QLineEdit* tx_power_edit = nullptr;
  choice_group* profile_group = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // carrier sense
  choice_group* carrier_sense_group = nullptr;
  QLineEdit* carrier_sense_edit = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // hopping test
  choice_group* hopping_group = nullptr;
  QLineEdit* channel_separation_edit = nullptr;
  QLineEdit* channels_num_edit = nullptr;
  QLineEdit* tx_time_edit = nullptr;
  QPushButton* unmod_emit_button = nullptr;
  QPushButton* mod_emit_button = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* Timer1 = nullptr;

  std::unique_ptr<tfloatedit_wrap> freq_wrap;
  std::unique_ptr<tintedit_wrap> tx_power_wrap;
  std::unique_ptr<tintedit_wrap> carrier_sense_wrap;
  std::unique_ptr<tfloatedit_wrap> separation_wrap;
  std::unique_ptr<tintedit_wrap> channels_wrap;
  std::unique_ptr<tintedit_wrap> tx_time_wrap;

  const frequency_guard& guard() const { return guard_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void emit_test(bool modulated);
  void profile_clicked();
  void hopping_clicked();
  void carrier_sense_clicked();

  radio_devices& devices_;
  frequency_guard guard_;
  bool checking_ = false;
};

}  // namespace vz
