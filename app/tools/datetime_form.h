// The date and time picker: a date and three time fields; OK hands them to its caller.
#pragma once

#include <QDialog>
#include <functional>

class QDateEdit;
class QPushButton;
class QSpinBox;

namespace vz {

class Tdatetime_form : public QDialog {
 public:
  explicit Tdatetime_form(QWidget* parent = nullptr);

  QDateEdit* date_edit;
  QSpinBox* hours_edit;
  QSpinBox* mins_edit;
  QSpinBox* sec_edit;
  QPushButton* ok_button;
  QPushButton* cancel_button;
  std::function<void()> on_ok;
};

Tdatetime_form* datetime_form();
void create_datetime_form();

}  // namespace vz
