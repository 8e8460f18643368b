// The benches' question after a unit's stored row came back with another factory or radio
// band than the bench is set to: which way to copy. Not modal: it shows and returns, and
// its OK runs the handler of the last show_choice with the selected answer (0, 1, 2; -1
// none). Closing it any other way copies nothing. The answer chosen last stays selected.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vz {

class Tdevices_db_setup_copy_dlg_form : public QWidget {
  Q_OBJECT
 public:
  using choice_handler = std::function<void(int32_t option)>;

  explicit Tdevices_db_setup_copy_dlg_form(QWidget* parent = nullptr);

  // bits: 1 radio band, 2 factory; 0 does nothing.
  void show_choice(int32_t bits, choice_handler handler);
  void ok_buttonClick();
  // The selected answer; -1 when none is.
  int32_t selected_index() const;
  // The text before " different in excel ...", by the bits.
  static QString difference_text(int32_t bits);

  QLabel* info_label = nullptr;
  QGroupBox* select_radio = nullptr;
  QButtonGroup* select_group = nullptr;
  QPushButton* ok_button = nullptr;

 private:
  choice_handler handler_;
};

}  // namespace vz
