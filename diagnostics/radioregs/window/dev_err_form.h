// The parameter mismatch window: which of a device's settings differ from the other
// beacons of its family. The device popup shows it for a device; while it is shown the
// device check and the selection refill it for the selected device. Stays on top.
#pragma once

#include <QWidget>

#include "diagnostics/radioregs/radioregs_links.h"

class QPlainTextEdit;
class QPushButton;

namespace vz {

class Tdev_err_form : public QWidget, public mismatch_view {
  Q_OBJECT
 public:
  explicit Tdev_err_form(QWidget* parent = nullptr);

  // Caption and lines for the device; nothing while the window is hidden.
  void report_parameter_mismatch(const trobot_vodudoduz_parameters& device) override;

  QPlainTextEdit* errs_memo = nullptr;
  QPushButton* close_button = nullptr;
};

}  // namespace vz
