// The two dialogs' share of the device events: while the calibration
// dialog shows, a newly selected UWB beacon reopens it for that beacon; a device the
// polling gave up waiting for is asked about unless a question is already open.
#pragma once

#include <QPointer>

#include "devices/links/device_events.h"
#include "devices/records/device_record.h"
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"
#include "diagnostics/uwbcal/window/search_ext_form.h"

namespace vz {

class uwbcal_dialogs_follow final {
 public:
  uwbcal_dialogs_follow(QPointer<Tcalibrate_uwb_form>& calibration, QPointer<Tsearch_ext_form>& question)
      : calibration_(calibration), question_(question) {}

  // Registers the dialogs for the device events they follow.
  void listen(device_event_lists& events) {
    events.uwb_beacon_selected.add(
        "UWB distance calibration",
        [this](const trobot_vodudoduz_parameters& device) { uwb_calibration_follow(device); });
    events.not_found.add("extended search question", [this](int32_t address) { device_not_found(address); });
  }
  void uwb_calibration_follow(const trobot_vodudoduz_parameters& device) {
    if (calibration_ && calibration_->isVisible()) calibration_->open_for_device(device.radio_address);
  }
  void device_not_found(int32_t radio_address) {
    if (question_ && !question_->isVisible()) question_->ask(radio_address);
  }

 private:
  QPointer<Tcalibrate_uwb_form>& calibration_;
  QPointer<Tsearch_ext_form>& question_;
};

}  // namespace vz
