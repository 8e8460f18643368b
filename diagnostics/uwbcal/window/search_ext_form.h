// The extended-search question: a device the polling waited for did not answer; the
// operator may start the device search for it. Closes by itself once the device answers.
// Created once at start-up, stays on top, centred on the screen.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace vz {

class uwbcal_devices;

class Tsearch_ext_form : public QWidget {
  Q_OBJECT
 public:
  explicit Tsearch_ext_form(uwbcal_devices& devices, QWidget* parent = nullptr);

  void ask(int32_t address);
  void yes_buttonClick();
  void no_butonClick();
  // Every second: the question goes once the device is back.
  void Timer1Timer();

  int32_t address() const { return address_; }

  QLabel* info_caption = nullptr;
  QPushButton* yes_button = nullptr;
  QPushButton* no_buton = nullptr;
  QTimer* Timer1 = nullptr;

 private:
  uwbcal_devices& devices_;
  int32_t address_ = 0;
  bool placed_ = false;
};

}  // namespace vz
