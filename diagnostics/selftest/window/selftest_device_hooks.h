// Where the device code meets the self-test window: the self-receive request reads the
// window's choices and the selection reaches it through the device events it listens to,
// and the dumps come back through the block answers' window link, laid over whatever the
// program plugged before, so the other diagnostic windows keep their own answers.
#pragma once

#include <QPointer>

#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "diagnostics/selftest/window/selftest_window.h"

namespace vz {

class selftest_follows_devices final {
 public:
  explicit selftest_follows_devices(Tusound_rxself_form* window) : window_(window) {}
  // Registers the window for the device events it follows.
  void listen(device_event_lists& events);
  // The window is made after the links are laid (at the windows' creation).
  void set_window(Tusound_rxself_form* window) { window_ = window; }
  bool ultrasound_receive_windows_visible();
  // None without the window.
  std::optional<selftest_window_options> selftest_window();
  // A unit of another CPU clears the charts; the unit pair label follows the selection.
  void device_selected(const trobot_vodudoduz_parameters* device);

 private:
  QPointer<Tusound_rxself_form> window_;
};

class selftest_block_windows final : public block_windows {
 public:
  explicit selftest_block_windows(Tusound_rxself_form* window) : window_(window) {}
  void set_window(Tusound_rxself_form* window) { window_ = window; }
  // Self-receive dumps go to the window.
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override;

 private:
  QPointer<Tusound_rxself_form> window_;
};

}  // namespace vz
