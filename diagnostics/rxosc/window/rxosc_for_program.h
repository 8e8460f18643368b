// The receive oscilloscope among the program's windows: the device list it reads, its
// neighbour the self-test window (only one ultrasound oscilloscope runs at a time), the
// settings file, and where the recording's messages go in the map window. Windows and
// lists are looked up at every call: none before start-up made them.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/messages/messages_list.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/selftest/selftest_window_links.h"

namespace vz {

class Tusound_rx_form;

// The program's device list, none before it is made.
class rxosc_list_devices final : public rxosc_devices {
 public:
  trobot_vodudoduz_parameters* selected_device() override;
  trobot_vodudoduz_parameters* device0() override;
  trobot_vodudoduz_parameters* find_device_by_address(int32_t a) override;
  std::vector<trobot_vodudoduz_parameters*> awake_beacons_and_roviks() override;
  void select_device(trobot_vodudoduz_parameters& device) override;
};

// The self-test window among the top-level windows, and the map window's stream capture
// through the functions the wiring hands in (none: no map window to ask).
class rxosc_neighbour_windows final : public rxosc_neighbours {
 public:
  struct stream_capture {
    std::function<bool()> on;
    std::function<void()> release;
  };
  rxosc_neighbour_windows() = default;
  explicit rxosc_neighbour_windows(stream_capture capture) : capture_(std::move(capture)) {}
  bool selftest_visible() override;
  void close_selftest() override;
  // The capture holds the modem's line for the stream: the dumps wait behind it.
  void release_stream_capture(double) override {
    if (capture_.release) capture_.release();
  }
  bool stream_capture_on() override { return capture_.on && capture_.on(); }

 private:
  stream_capture capture_;
};

class rxosc_program_settings final : public rxosc_settings_file {
 public:
  void save() override;
};

// Opening the self-test closes the receive oscilloscope when it shows.
using rx_window_getter = Tusound_rx_form* (*)();
class rxosc_for_selftest final : public selftest_receive_oscilloscope {
 public:
  explicit rxosc_for_selftest(rx_window_getter window) : window_(window) {}
  void close_receive_oscilloscope() override;

 private:
  rx_window_getter window_;
};

// The recording's progress in the map window's information list, the chunks of the signal
// in its left list; one slot each, so a message replaces the one before.
using message_list_getter = tmessages_list* (*)();
class rxosc_ai_messages_to_lists final : public rxosc_ai_messages {
 public:
  rxosc_ai_messages_to_lists(message_list_getter info, message_list_getter left) : info_(info), left_(left) {}
  void info_message(const std::string& text, double seconds, uint32_t colour) override;
  void left_message(const std::string& text, double seconds, uint32_t colour) override;

 private:
  message_list_getter info_;
  message_list_getter left_;
  tmessages_list_item info_slot_{0, 0, false};
  tmessages_list_item left_slot_{0, 0, false};
};

}  // namespace vz
