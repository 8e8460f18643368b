// The distance calibration dialog: tells a UWB beacon the true distance to a reference
// beacon. Created once at start-up, stays on top; opened from the map's device popup and,
// while shown, reopened for each UWB beacon selected in the device list.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;
class QPushButton;

namespace vz {

class tfloatedit_wrap;
class tintedit_wrap;
class uwbcal_devices;

class Tcalibrate_uwb_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tcalibrate_uwb_form(uwbcal_devices& devices, QWidget* parent = nullptr);
  ~Tcalibrate_uwb_form() override;

  // Takes the device (the boxes keep their last values) and shows the dialog.
  void open_for_device(int32_t address);
  void ok_buttonClick();
  void cancel_buttonClick();

  int32_t address() const { return address_; }
  tintedit_wrap* reference_address_edit() const { return reference_.get(); }
  tfloatedit_wrap* distance_edit() const { return distance_.get(); }

  QLineEdit* reference_box = nullptr;
  QLineEdit* distance_box = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;

 private:
  uwbcal_devices& devices_;
  std::unique_ptr<tintedit_wrap> reference_;
  std::unique_ptr<tfloatedit_wrap> distance_;
  int32_t address_ = 0;
};

}  // namespace vz
