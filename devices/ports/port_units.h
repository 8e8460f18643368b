// The units attached on USB ports of their own, kept in the device list behind the radio
// records: each extra port of the library's port list gets a unit that identifies itself
// through its gate; a unit whose port vanishes is dropped (its port name and the time
// remembered) and, when the port comes back, created anew with the time it was gone.
// Units that carry the same radio address are flagged, and a normal modem found on an
// extra port while the main port holds none becomes the main unit. Ports are told apart
// by their names, never by a number. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "devices/records/robots_list.h"

namespace vz {

// One entry of the library's port list.
struct listed_port {
  uint8_t index = 0;
  uint8_t state = 255;  // 1 the main port, 0 another known port, 255 an empty entry
  std::string name;     // the port's own name (pts/3, ttyACM1)
};

// What the port units need of the library: its port list and the main-port switch.
class port_list_source {
 public:
  virtual ~port_list_source() = default;
  // False when the library could not give the list.
  virtual bool read_ports(std::vector<listed_port>& ports) = 0;
  virtual void select_main_port(const std::string& name) = 0;
};

// The library's own port list.
class library_port_list : public port_list_source {
 public:
  bool read_ports(std::vector<listed_port>& ports) override;
  void select_main_port(const std::string& name) override;
};

// What the port units tell the rest of the program.
class port_units_notices {
 public:
  virtual ~port_units_notices() = default;
  // The duplicated-addresses line of the map window's messages; empty withdraws it.
  virtual void duplicates_message(const std::string& text) = 0;
  // A unit came back on a port: the device-reset tracker forgets what it waited for.
  virtual void unit_came_back() = 0;
  // The operator chose the main port by hand: no unit on another port takes it over.
  virtual bool main_port_latched() { return false; }
};

class port_units_notices_stand_in : public port_units_notices, public stand_in {
 public:
  port_units_notices_stand_in() : stand_in("devices -> map messages, reset tracker (port units)") {}
  void duplicates_message(const std::string&) override {}
  void unit_came_back() override {}
};

class tport_units {
 public:
  tport_units(trobots_list& list, port_list_source& ports);
  ~tport_units();

  // Rescans the port list: new ports get units, vanished ones lose theirs. False when no
  // rescan took place (a file transfer holds the ports, or the library gave no list).
  bool refresh_ext_usb_units();
  // Flags units that share a radio address (all but the one that appeared first),
  // reports them and may make a normal modem on an extra port the main unit.
  void check_duplicated_addresses();
  // A sub-unit seen in a unit's stream.
  trobot_vodudoduz_parameters_ext_rhr& create_rhu_unit(trobot_vodudoduz_parameters_ext_usb& main);
  // Drops the port unit that is this record (nothing for any other record).
  void remove_port_unit(trobot_vodudoduz_parameters& record);
  trobot_vodudoduz_parameters_ext_usb* find_port_unit(const std::string& name) const;

  // The vanished ports: a name noted again takes the new time; taking a name gives the
  // seconds since it vanished (never below 0) and forgets it; -1 for a name not noted.
  void note_vanished_port(const std::string& name);
  double take_vanished_port(const std::string& name);

  bool scan_flag = false;  // the last refresh found the main unit active and read the list
  port_units_notices* notices = &shared_stand_in<port_units_notices_stand_in>();
  std::string duplicates_text;  // the message as last posted ("" none)

 private:
  struct vanished_port {
    std::string name;
    double at = 0;  // mono seconds
  };
  template <class T>
  T& take_unit(std::unique_ptr<T> made);
  void drop_unit(trobot_vodudoduz_parameters& unit);
  bool switch_main_port();
  void vanish(size_t index);
  void erase_unit(trobot_vodudoduz_parameters& unit);
  void sort_units(int32_t duplicate_offset);
  void number_units();
  tbar_button* make_button(int32_t group);

  trobots_list& list_;
  port_list_source& ports_;
  std::vector<vanished_port> vanished_;
  std::vector<std::unique_ptr<tbar_button>> buttons_;
};

// The program's port units; nullptr until the device model's start-up made them.
tport_units* port_units();
void set_port_units(tport_units* units);

}  // namespace vz
