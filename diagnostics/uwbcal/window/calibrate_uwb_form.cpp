/*
 * Asks for a reference beacon and a distance and sends them for the device the dialog was opened
 * for. open_for_device sets the address and shows the window; OK applies both boxes, sends through
 * devices_ and closes, while Cancel only closes. The edit wrappers are made at the first opening
 * and kept, so later openings change just the target device.
 */
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/strings/string_ids.h"
#include "diagnostics/uwbcal/uwbcal_links.h"

namespace vz {

// The devices object is held by reference and must outlive the dialog.
Tcalibrate_uwb_form::Tcalibrate_uwb_form(uwbcal_devices& devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), devices_(devices) {
  setObjectName("Tcalibrate_uwb_form");
  setWindowTitle("Distance calibration");
  resize(320, 113);

  auto* boxes = new QGridLayout;
  auto* reference_label = new QLabel("Reference beacon", this);
  reference_label->setObjectName("Label1");
  auto* distance_label = new QLabel("Distance, meters", this);
  distance_label->setObjectName("Label2");
  reference_box = new QLineEdit(this);
  reference_box->setObjectName("reference_address_edit");
  distance_box = new QLineEdit(this);
  distance_box->setObjectName("distance_edit");
  boxes->addWidget(reference_label, 0, 0);
  boxes->addWidget(distance_label, 0, 1);
  boxes->addWidget(reference_box, 1, 0);
  boxes->addWidget(distance_box, 1, 1);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("Panel1");
  auto* buttons = new QHBoxLayout(bottom);
  ok_button = form_button(bottom, "ok_button", "OK");
  cancel_button = form_button(bottom, "cancel_button", "Cancel");
  buttons->addStretch(1);
  buttons->addWidget(ok_button);
  buttons->addWidget(cancel_button);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes);
  layout->addWidget(bottom);

  connect(ok_button, &QPushButton::clicked, this, [this] { ok_buttonClick(); });
  connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_buttonClick(); });
}

// The wrapper types are complete here, which unique_ptr needs to delete them.
Tcalibrate_uwb_form::~Tcalibrate_uwb_form() = default;

void Tcalibrate_uwb_form::open_for_device(int32_t address) {
  // Both wrappers are made together, so a test of reference_ stands for both, here and in
  // ok_buttonClick. The reference runs from 1 to 254, the distance from 0.1 to 100 m.
  if (!reference_) {
    reference_ = std::make_unique<tintedit_wrap>(reference_box, false, distance_box, s_rp_num, 1, 254, 1);
    distance_ = std::make_unique<tfloatedit_wrap>(distance_box, false, ok_button, s_rp_num, 0.1f, 100.0f, 10.0f, 3);
  }
  address_ = address;
  setWindowTitle("Distance calibration: N" + QString::number(address));
  if (isMinimized()) showNormal();
  else show();
  raise();
}

void Tcalibrate_uwb_form::ok_buttonClick() {
  // What is typed but not yet confirmed with Enter counts, as the operator sees it.
  if (reference_) {
    reference_->apply();
    distance_->apply();
    devices_.send_distance_calibration(address_, reference_->value(), distance_->value());
  }
  close();
}

void Tcalibrate_uwb_form::cancel_buttonClick() { close(); }

}  // namespace vz
