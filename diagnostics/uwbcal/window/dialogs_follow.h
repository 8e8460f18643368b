// The two dialogs' share of the device code's diagnostics link: while the calibration
// dialog shows, a newly selected UWB beacon reopens it for that beacon; a device the
// polling gave up waiting for is asked about unless a question is already open.
#pragma once

#include <QPointer>

#include "devices/links/diagnostics_link.h"
#include "devices/records/device_record.h"
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"
#include "diagnostics/uwbcal/window/search_ext_form.h"

namespace vz {

class uwbcal_dialogs_follow final : public diagnostics_pass_on {
 public:
  uwbcal_dialogs_follow(diagnostics_link& next, QPointer<Tcalibrate_uwb_form>& calibration,
                        QPointer<Tsearch_ext_form>& question)
      : diagnostics_pass_on(next), calibration_(calibration), question_(question) {}

  void uwb_calibration_follow(const trobot_vodudoduz_parameters& device) override {
    if (calibration_ && calibration_->isVisible()) calibration_->open_for_device(device.radio_address);
    next_.uwb_calibration_follow(device);
  }
  void device_not_found(int32_t radio_address) override {
    if (question_ && !question_->isVisible()) question_->ask(radio_address);
    next_.device_not_found(radio_address);
  }

 private:
  QPointer<Tcalibrate_uwb_form>& calibration_;
  QPointer<Tsearch_ext_form>& question_;
};

}  // namespace vz
