// The distance window's share of the device code: the polling beats (a device event it
// listens to), which let it ask the pair's receiving beacon for a dump while the receive
// windows are hidden (they own the dumps while they show), and the receive dumps, which
// reach it with the request they answer through the block-answer link laid over the one
// plugged before it.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "diagnostics/pairdist/window/large_distance_form.h"

namespace vz {

class pairdist_follows_devices final {
 public:
  void set_window(Tlarge_distance_form* window) { window_ = window; }
  // Registers the window for the polling beats.
  void listen(device_event_lists& events);
  void device_turn(trobot_vodudoduz_parameters& device);

 private:
  QPointer<Tlarge_distance_form> window_;
};

class pairdist_block_windows final : public block_windows {
 public:
  void set_window(Tlarge_distance_form* window) { window_ = window; }
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;

 private:
  QPointer<Tlarge_distance_form> window_;
};

}  // namespace vz
