// Port hand-over with the companion 3D viewer. Only one program at a time may use the modem
// and the radio receiver: this one or the viewer, a separate program beside it. At start-up
// the program finds out who holds the ports; the map window's control button passes them
// to the viewer (waking a sleeping system first) and takes them back; a 100 ms tick follows
// the viewer's answers; closing releases them. While the viewer has control the library
// keeps every port closed and the program shows no live tracking. Everything runs on the GUI
// thread; the viewer is reached only through the named objects of handover_objects.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/handover_objects.h"
#include "base/state/stand_ins.h"

namespace vz {

// Notice colours (0x00BBGGRR).
constexpr uint32_t kControlNoticeColour = 0xC06020;
constexpr uint32_t kControlWarningColour = 0x0080E0;

// A stationary or mobile beacon of the device list (device 0 left out).
struct handover_device {
  int32_t address = 0;
  bool awake = false;
  bool request_in_progress = false;
};

// What the hand-over needs of the map window.
class handover_map_window {
 public:
  virtual bool exists() = 0;
  // The control slot of the map window's messages list; an empty text clears it.
  virtual void notice(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void hide_hint() = 0;  // the switch hint of the map (hint 62)

 protected:
  ~handover_map_window() = default;
};

// What it needs of the device list.
class handover_device_list {
 public:
  virtual std::vector<handover_device> devices() = 0;
  virtual bool send_system_wake() = 0;  // device 0's sleep command, mode 2: true when queued
  // Awake in the normal state and, for a mobile beacon, with a fix since the wake-up began.
  virtual bool device_ready(int32_t address, int64_t since_wake_ms) = 0;
  virtual std::string display_name(int32_t address) = 0;
  virtual void set_control_returned() = 0;  // the device list's flag

 protected:
  ~handover_device_list() = default;
};

// What it needs of the firmware update.
class handover_firmware {
 public:
  virtual bool update_running() = 0;

 protected:
  ~handover_firmware() = default;
};

// Until those parts exist: no window, no device, no firmware update.
class handover_map_window_stand_in : public handover_map_window, public stand_in {
 public:
  handover_map_window_stand_in() : stand_in("port hand-over -> map window") {}
  bool exists() override { return false; }
  void notice(const std::string&, double, uint32_t) override {}
  void hide_hint() override {}
};
class handover_device_list_stand_in : public handover_device_list, public stand_in {
 public:
  handover_device_list_stand_in() : stand_in("port hand-over -> device list") {}
  std::vector<handover_device> devices() override { return {}; }
  bool send_system_wake() override { return false; }
  bool device_ready(int32_t, int64_t) override { return false; }
  std::string display_name(int32_t address) override { return std::to_string(address); }
  void set_control_returned() override {}
};
class handover_firmware_stand_in : public handover_firmware, public stand_in {
 public:
  handover_firmware_stand_in() : stand_in("port hand-over -> firmware update") {}
  bool update_running() override { return false; }
};

// The hand-over's links: the parts above (each its stand-in until the wiring plugs the
// part's own), and the system calls that tests replace.
struct handover_links {
  handover_map_window* map = &shared_stand_in<handover_map_window_stand_in>();
  handover_device_list* devices = &shared_stand_in<handover_device_list_stand_in>();
  handover_firmware* firmware = &shared_stand_in<handover_firmware_stand_in>();
  std::function<int32_t(int32_t hold)> ports_hold;  // the library's port hold: open ports left; 0 when empty
  // Starts the viewer without arguments in its own folder; false with the system error.
  std::function<bool(const std::string& path, int& error)> start_process;
  std::function<int64_t()> tick_ms;  // a millisecond tick; the monotonic clock when empty
  std::function<void(const std::string&)> log;  // the events log, category "control", when empty

  // Another copy of this program takes only the ports it does not hold: each copy works on
  // its own modem, and a Take control between copies asks for one port, never for all.
  // This copy's modem port as the library names it ("pts/3"); empty when none is open or the
  // modem is on the network.
  std::function<std::string()> modem_port;
  // The port this copy was told to use (empty: whichever modem the search finds).
  std::function<std::string()> chosen_port;
  // Closes this copy's modem port for another copy, and keeps it closed until taken back.
  std::function<void(const std::string& port)> release_port;
  // Lets the search open the port again.
  std::function<void(const std::string& port)> take_port_back;
};

class tcontrol_handover {
 public:
  enum : int32_t { off = 0, here = 1, with_3d = 2, taking = 3 };

  handover_links links;

  // Once, after the settings were read and before the main window exists.
  void startup_arbitration();
  void tick();  // every 100 ms (action timer 2 of the main window)
  void button_press();
  std::string button_caption() const;
  int32_t button_look() const;  // 0 switch, 1 busy, 2 take control
  std::string button_hint() const;
  void close();

  int32_t state() const { return state_; }
  // Another copy of this program held the ports-owner at start or holds it now: this copy
  // works on the ports that copy does not hold.
  bool beside_another_copy() const { return state_ == here && !owner_.held(); }
  // This copy asked another copy for a port and waits for it.
  bool asking_copy() const { return asked_tick_ != 0; }
  // Puts the hand-over in a state without the objects (tests of the modem port opener).
  void set_state_for_test(int32_t state) { state_ = state; }
  bool active() const { return state_ != off; }
  bool viewer_in_control() const { return state_ == with_3d || state_ == taking; }
  int32_t control_returns_count() const { return returns_; }
  const std::string& last_message() const { return last_message_; }
  bool waking() const { return wake_tick_ != 0; }
  // The objects' folder; empty before the start-up arbitration.
  const std::string& folder() const { return folder_; }

  // The viewer's program: the program folder joined with the ctl_3d_exe setting.
  static std::string viewer_path();
  bool viewer_running() const;

 private:
  int64_t now() const;
  void log(const std::string& text) const;
  void notice(const std::string& text, double seconds, uint32_t colour = kControlNoticeColour);
  void hide_hint();
  int32_t ports_hold(int32_t hold) const;
  bool take_owner();
  void tick_body();
  void pass_control(bool start, const std::string& reason);
  void with_viewer(const std::string& text, uint32_t colour);
  void control_here(const std::string& reason);
  bool start_viewer();
  bool try_wake_up();
  int32_t ready_count(std::string& waiting) const;
  bool copy_has_wanted_port() const;
  void ask_copy_for_port();
  void copy_tick();
  void answer_copy_request();
  std::string port_of(const std::function<std::string()>& fn) const { return fn ? fn() : std::string(); }

  std::string folder_;
  running_marker running_2d_;
  named_mutex owner_;
  named_event request_, offer_to_3d_, offer_to_2d_;

  int32_t state_ = off;
  bool offer_pending_ = false;
  bool was_with_3d_ = false;
  bool show_no_tracking_ = false;
  bool firmware_deferral_ = false;
  bool seen_running_ = false;
  int64_t switch_tick_ = 0;
  int64_t take_back_tick_ = 0;
  int64_t wake_tick_ = 0;
  int64_t last_wake_end_ = 0;
  int32_t last_ready_count_ = -1;
  std::vector<int32_t> wake_list_;
  int32_t returns_ = 0;
  std::string last_message_;
  bool copy_at_start_ = false;  // another copy held the ports-owner at start
  std::string given_port_;      // the port this copy gave to another copy
  std::string asked_port_;      // the port asked of another copy (empty: its modem)
  int64_t asked_tick_ = 0;
};

// Starts a program detached from this one (it outlives it and is never waited for), with
// no arguments and its own folder as working folder. False with errno in `error`.
bool start_detached_process(const std::string& path, int& error);

// ---- The program's one hand-over, as the start-up, the main window and the map window
// call it ----
tcontrol_handover& control_handover();
void control_startup_arbitration();
// Action timer 2 of the main window: an exception is written to the events log.
void control_tick();
void control_button_press();
std::string control_button_caption();
int32_t control_button_look();
std::string control_button_hint();
bool control_handover_active();
// The viewer holds the ports, or control is being taken back: the modem port opener opens
// nothing then.
bool control_with_3d_program();
// "Control: Diduvizoz 3O" while the viewer is in control, else empty (status bar).
std::string control_status_text();
void control_close();

}  // namespace vz
