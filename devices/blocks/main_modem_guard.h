// Which unit on the main port is the main modem, and which writes it may take. The modem
// on the main port carries the network's router parameters, its devices/submaps mask and
// the map; when the workstation's USB cable moves to another unit (a second modem, a
// radio-to-USB unit, one that has not identified itself yet), writing those blocks would
// overwrite another network's settings. The guard keeps the identity of the accepted main
// modem, accepts another one only after the first has been gone for a while, refuses
// router-level writes to any other unit, and refuses a block whose data were read from a
// different unit than the one now on the port. It also holds the read policy of the
// second (TX) radio block. Memory only: every program start begins empty. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

// What the guard keeps between calls.
struct main_modem_guard_state {
  std::string main_modem_cpu;    // short CPU-id text of the accepted main modem; empty: none yet
  double main_modem_seen = 0;    // mono seconds it was last confirmed on the main port; 0 never
  std::string last_refusal;      // reason of the latest refused router-level write
  std::string last_logged_refusal;
  // The last unit that answered its identification on the main port.
  std::string port_cpu;
  uint8_t port_type = 0;
  uint8_t port_variant = 0;
  // The unit that answered on the port since the operator chose it (kept while the port
  // goes and comes back under its name).
  std::string chosen_port_cpu;
  uint8_t chosen_port_type = 0;
  // Another unit answers there now: nothing is written through the port until the
  // operator takes it (empty: none such).
  std::string foreign_cpu;
  uint8_t foreign_type = 0;
  bool port_reopened = false;  // the port was opened again since the last identification
  std::string last_foreign_refusal;  // the unit the last refused write was told for
  double last_foreign_refusal_at = 0;  // mono seconds it was told
};
main_modem_guard_state& main_modem_guard();
// Back to the state of a fresh start (tests, and nothing else).
void reset_main_modem_guard();

// True while the unit on the main port is, or has just become, the main modem. A
// different modem replaces the stored one only after the stored one has been absent for
// more than main_modem_rebind_s seconds and the newcomer confirmed itself by its
// identification; the change is journalled.
bool check_main_modem_changed();

// Whether a router-level write may go to this unit; a refusal says why in reason.
bool bound_unit_check(const trobot_vodudoduz_parameters* unit, bool allow_rhu, std::string& reason);

// True when a router-level write must not go to this unit: the reason is kept, logged to
// the events log once per change of reason, and with notify shown on the map window.
bool router_write_refused(const trobot_vodudoduz_parameters* unit, bool notify);

// Run by every identification answer of a record: when device 0 now reports another CPU id
// than the last unit on the main port, the router, mask and zone blocks must be read again
// before anything is written back. Then the main-port identity follows the record.
void identity_changed_on_main_port(trobot_vodudoduz_parameters& record);
// Device 0 was marked stale before a port switch: the main-port identity is forgotten.
void forget_main_port_identity();
// The operator chose the port (or the network modem): whatever answers there next is the
// unit chosen, and a unit waiting to be taken is forgotten.
void main_port_chosen();
// The port was opened (again): the next unit to identify there is checked against the one
// chosen.
void main_port_reopened();

// A different unit answers on the main port without a port switch (the port came back
// under its name with another modem behind it): true until the operator takes it or the
// unit that was there answers again. Every write through the main port is refused then.
bool foreign_unit_on_main_port();
// The operator takes the unit now on the port: it becomes the main modem.
void accept_foreign_unit();
// What the operator is told of the unit, and of a write refused for it.
std::string foreign_unit_text();
// Run once when such a unit is found (the program asks the operator there).
std::function<void()>& foreign_unit_hook();
// A write that would go through the port to such a unit: refused, told once per unit.
bool write_refused_for_foreign_unit(const std::string& what);

// True when a block read with read_cpu may be written to the record now: the unit still
// has that CPU id (and device 0 is still the main modem). A refusal is journalled; the
// caller clears the block's read mark so that it is read again.
bool check_block_cpu_before_write(const trobot_vodudoduz_parameters& record, const std::string& block,
                                  const std::string& read_cpu);

// Sets the read policy of the second radio block of dual-radio mobile beacons (auto reads
// it always, manual only when its parameter group is opened; device_record.h answers it); persist rewrites the settings file; every record but device 0 decides
// its one-shot read again; source names who asked (menu, command file) in the journal.
void set_tx_radio_block_policy(bool automatic, bool persist, const std::string& source);

}  // namespace vz
