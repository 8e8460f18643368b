// The blocks a device keeps for the network rather than for its own measurement: the
// radio register blocks, the modem's router blocks, the devices/submaps mask, the
// routed-device parameters, the submap parameters and the miscellaneous commands.
// The whole-device reads and writes (block_operations) decide which of them to queue;
// each operation here packs its rows into the block, runs its own gates and queues one
// request item, returning false (with nothing queued) when the device cannot take it.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;
struct tradio_settings_set;
using submap_command_block_bytes = std::array<uint8_t, 32>;

// ---- Radio register blocks ----
// Starts the set's read item (the main block or the second, TX, block).
bool read_radio_block(trobot_vodudoduz_parameters& device, tradio_settings_set& set);
// The set is written from its rows on the next polling tick.
void mark_radio_block_for_write(trobot_vodudoduz_parameters& device, tradio_settings_set& set);

// ---- Modem (router) blocks ----
bool read_router_params(trobot_vodudoduz_parameters& device);
bool write_router_params(trobot_vodudoduz_parameters& device, bool allow_tarnex, bool notify);
bool write_router_params2(trobot_vodudoduz_parameters& device, bool frequency_group, bool notify);
// The triple-cases switch's listener: the operator's change (flag set) goes to device 0.
void write_router_params_hook(bool flag);
// Why the last write_router_params refused; empty after a successful queueing.
const std::string& router_write_refusal();
// The map's frame (origin, X-axis and third beacon) pinned for device 0's next router
// write: write_need 1 waits for that write, which carries the three addresses and clears
// them; 2 while it is under way (a further router write is refused meanwhile); its
// completion, whatever the modem answered, brings it back to 0.
struct router_axes_pin {
  int32_t write_need = 0;
  uint8_t origin = 0, x_axis = 0, third = 0;
};
router_axes_pin& axes_pin();

// ---- Devices/submaps mask (device 0) ----
bool write_devices_submaps_mask(trobot_vodudoduz_parameters& device);

// ---- Routed-device parameters ----
// flags bit 0 forces the write for a sleeping or not init-confirmed device; bits 0..4
// also travel as command bits. mark_pending marks the record's routed write pending.
bool write_routed_device_params(trobot_vodudoduz_parameters& device, uint8_t flags, bool mark_pending);
bool read_routed_device_ext_params(trobot_vodudoduz_parameters& device, int32_t submap);
// A beacon's position and height in one submap (the block's selector is the submap, 255 for
// a manual location outside the submaps); once written, a block without the position bit
// is read back to learn the height the device took.
bool write_routed_device_ext_params(trobot_vodudoduz_parameters& device, const ext_routed_device_params& block);
void routed_ext_write_done(trobot_vodudoduz_parameters& device, const ext_routed_device_params& block);
bool read_routed_device_ext2_params(trobot_vodudoduz_parameters& device);
bool write_routed_device_ext2_params(trobot_vodudoduz_parameters& device);
// The first answer becomes the reference; a later one that differs is overwritten on the
// device by the reference.
void apply_ext2_answer(trobot_vodudoduz_parameters& device, const uint8_t* block128);

// ---- Submap parameters (device 0) ----
// mode 0 the current submap; 1 and 3 start a write of the whole list (3 the apply variant
// of the modem), 2 and 4 continue it at the list's write index; skip_while_saving leaves a
// map being saved alone.
bool write_submap_params(trobot_vodudoduz_parameters& device, int32_t mode, bool skip_while_saving,
                         uint8_t snapshot);
// The map's changes go to the modem: every submap, one after the other.
bool apply_map_changes(trobot_vodudoduz_parameters& device);
// Device 0's 50 ms steps: the next submap the map asks to read, and the next submap of a
// whole-list write once the previous one is done.
bool submap_read_poll(trobot_vodudoduz_parameters& device);
bool submap_write_pump(trobot_vodudoduz_parameters& device);
// A submap block read or written (the request items' finishes).
void apply_submap_answer(trobot_vodudoduz_parameters& device, const submap_params& record);
void submap_params_written(trobot_vodudoduz_parameters& device, const submap_params& record, bool ok);

// ---- Miscellaneous commands ----
// False without sending unless the port is open, the modem version known and the device
// init-confirmed.
bool send_misc_command(trobot_vodudoduz_parameters& device, uint8_t code, const uint8_t* payload,
                       size_t payload_size, uint8_t flag);
// The IMU zero command (misc 3 with a zeroed payload).
bool send_zero_imu(trobot_vodudoduz_parameters& device);
// The system profile's default settings (command 36).
bool send_misc_36(trobot_vodudoduz_parameters& device);
// The radio profile (command 37); for_stream puts 1 in the first payload byte.
bool send_misc_37(trobot_vodudoduz_parameters& device, bool for_stream);

// ---- Record answers and completions (the request items' finishes call these) ----

// The first router block packed from device 0's rows (bytes the first write sends).
router_params pack_router_params(const trobot_vodudoduz_parameters& device);
// The router block's battery-test byte: 0 without a test; else bit 7, bit 4 in charge
// mode, bits 6..5 (group-1) mod 4, bit 2 for groups 5..8 and bit 3 for groups 9 and up.
uint8_t battery_test_byte(bool running, int32_t group, bool discharge);
// The second block's bytes over r; frequency_group carries the measure mode, else 255.
void pack_router_params2(const trobot_vodudoduz_parameters& device, bool frequency_group, router_params& r);
void apply_router_answer(trobot_vodudoduz_parameters& device, const router_params& r);
void router_write_done(trobot_vodudoduz_parameters& device, bool first_block, bool second_block, bool ok);

// The submaps that the devices/submaps mask mirrors. The map's submap model is plugged in
// by the wiring; without it the mask carries no submaps and an answer changes none.
class network_submaps {
 public:
  virtual ~network_submaps() = default;
  virtual std::vector<uint8_t> submap_numbers() = 0;
  virtual void create_submap(uint8_t number) = 0;
  virtual void remove_submap(uint8_t number) = 0;  // deselects it first when current
  virtual uint8_t state_bits(uint8_t number) = 0;  // bit 0 not used for tracking, bit 1 sleeping
  virtual void set_state_bits(uint8_t number, uint8_t bits) = 0;
  virtual void submaps_changed(bool added) = 0;
  // A submap parameters write of device 0 is under way.
  virtual bool params_write_in_progress() = 0;
  // The submap with this number is to be read again.
  virtual void mark_submap_for_read(uint8_t number) = 0;
  // A submap command went to the modem (add and delete change the list at the next mask
  // read).
  virtual void submap_command_sent(uint8_t command, uint8_t number) { (void)command, (void)number; }

  // ---- The submap parameter blocks (device 0), one submap at a time ----
  virtual int32_t count() { return 0; }
  virtual int32_t number_at(int32_t index) { return (void)index, -1; }
  virtual int32_t current_number() { return -1; }  // -1 none
  // The whole-list write's position, -1 outside one.
  virtual int32_t write_index() { return -1; }
  virtual void set_write_index(int32_t index) { (void)index; }
  // The first submap that waits to be read, -1 none.
  virtual int32_t next_to_read() { return -1; }
  virtual bool write_pending(uint8_t number) { return (void)number, false; }
  // A move of the whole map waits to be applied: answers keep the submaps' positions.
  virtual bool whole_map_move_pending() { return false; }
  // Fills the record's data bytes from the submap; false when there is no such submap.
  virtual bool pack_params(uint8_t number, submap_params& record) { return (void)number, (void)record, false; }
  struct answer_result {
    bool found = false;             // the map has the submap
    bool zone_kept = false;         // a hand-set service zone was kept against the modem's
    bool tracking_changed = false;  // the modem's "not used for tracking" state changed
    std::string zone_owner;         // who set the kept zone
  };
  virtual answer_result apply_params(const submap_params& record) { return (void)record, answer_result{}; }
  // The modem took the submap's parameters.
  virtual void params_written(uint8_t number) { (void)number; }
  // After a whole-list write of the apply kind: every submap's members are sent again.
  virtual void mark_all_members_changed() {}
  // A device's submap-related block as the modem keeps it: the submap it belongs to and
  // its height there (metres); a locked submap keeps its own.
  virtual void device_submap_height(uint8_t address, uint8_t number, double height_m) {
    (void)address, (void)number, (void)height_m;
  }
  // A device took the position and height block of a submap.
  virtual void ext_params_written(uint8_t address, uint8_t number) { (void)address, (void)number; }
  // The whole map is frozen: the router block tells the modem, and the modem's answer
  // tells the map.
  virtual bool map_frozen() { return false; }
  virtual void set_map_frozen_from_modem(bool frozen) { (void)frozen; }
};
network_submaps*& network_submaps_link();

bool read_devices_submaps_mask(trobot_vodudoduz_parameters& device);
mask_devices_and_submaps pack_devices_submaps_mask(const trobot_vodudoduz_parameters& device0);
void apply_devices_submaps_mask(trobot_vodudoduz_parameters& device, const mask_devices_and_submaps& m);
void apply_updates_mask(trobot_vodudoduz_parameters& device, const updates_mask& m);

bool read_routed_device_params(trobot_vodudoduz_parameters& device);
// The routed "ext" block answered: the device's submap and height go to the submap model.
void apply_routed_ext_answer(trobot_vodudoduz_parameters& device, const ext_routed_device_params& r);
routed_device_params pack_routed_device_params(const trobot_vodudoduz_parameters& device, uint8_t flags);
void apply_routed_answer(trobot_vodudoduz_parameters& device, const routed_device_params& r);
void routed_write_done(trobot_vodudoduz_parameters& device, bool ok);

// ---- Submap commands (device 0) ----
// command 0 add, 1 delete, 2 rotate, 3 manual update, 4 mirror, 5 temperature.
// A rotation (command 2) turns the submap about the line through two points picked on the
// map (millimetres) by the angle the operator entered.
struct submap_rotation {
  int32_t points_mm[2][3] = {};
  double angle_deg = 0;
};
bool send_submap_command(trobot_vodudoduz_parameters& device, uint8_t command, uint8_t submap,
                         const submap_rotation* rotation = nullptr);
// The 32 bytes of a submap command as the modem takes them; the rotation only with command 2.
submap_command_block_bytes submap_command_bytes(uint8_t command, uint8_t submap, const submap_rotation* rotation);

// ---- Commands of the record ----
// Code 29: the PC time (Unix seconds) and the hundredths of the second, never above 99.
bool send_time_sync(trobot_vodudoduz_parameters& device);
// An event that may set the modem's clock (the modem or the program starting, a map load,
// a new log, a new record): with both time settings on, device 0 of the list, an active
// modem not replayed from a log, takes the PC time once. The journal says which event
// came and what was done. True when the time went out.
bool modem_time_sync_on_event(trobots_list* list, const std::string& event);
bool force_reset(trobot_vodudoduz_parameters& device, bool all);
// Asks "Set the device clock to the PC time now: <name>" first; on yes code 5 carries the
// PC time in whole Unix seconds (UTC), with all to every device. True when it went out.
bool send_confirmed_time_sync(trobot_vodudoduz_parameters& device, bool all);
// confirm asks the operator first ("Erase map in modem?" / "Erase map in the beacon n").
bool erase_map(trobot_vodudoduz_parameters& device, bool confirm, uint8_t mode, const uint8_t* data,
               size_t length);
// kind 0 sleep, 1 deep sleep, 2 wake, 3 sleep.
bool force_sleep_wake(trobot_vodudoduz_parameters& device, uint8_t kind, bool all);

// ---- Device files ----
constexpr size_t kFilePartBytes = 40;
// Cuts the bytes into parts of 40 (the last one shorter) and starts the file write.
bool write_device_bytes(trobot_vodudoduz_parameters& device, const std::vector<uint8_t>& data);
// The parts of a byte-array file as the write sends them.
std::vector<filet_item> device_file_parts(uint16_t file_kind, const std::vector<uint8_t>& data);
// The same in parts of part_bytes (at most 120), every part's first header byte the flag.
std::vector<filet_item> device_file_parts(uint16_t file_kind, const std::vector<uint8_t>& data, size_t part_bytes,
                                          uint8_t flag);
// The most parts a read of this file id takes, whatever part count the device reports.
int max_file_parts(uint16_t file_id);
// Starts a file read; the parts land in the record's file store.
bool read_device_file(trobot_vodudoduz_parameters& device, uint16_t file_id);
// One received part: false when the part is refused (out of order, over the cap, too long).
struct device_file_store {
  uint16_t file_id = 0;
  std::vector<uint8_t> bytes;
  int parts_taken = 0;
};
bool take_file_part(device_file_store& store, const filet_item& part, int index, int reported_parts);
// The window that shows a received IMU fusion log (file 135), the parts in order. The
// wiring plugs it; the stand-in the link starts with drops the log.
class imu_fusion_log_viewer {
 public:
  virtual ~imu_fusion_log_viewer() = default;
  virtual void imu_fusion_log_show(int32_t address, const std::vector<filet_item>& parts) = 0;
};
imu_fusion_log_viewer*& imu_fusion_log_link();
// A read's progress after each part (the notifications list) and its end: the parts
// the device reported, handed on by file id. A mobile beacon's map (128) and handover log
// (129) and a settings dump (133) go to text files beside the program, one line per part:
// the first part creates the file, later parts append.
void device_file_part_read(trobot_vodudoduz_parameters& device, uint16_t file_id, const filet_item& part, int taken,
                           int reported);
void device_file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id,
                           const std::vector<filet_item>& parts, int reported, bool ok);
// A file write's end: the operator is told by file id (success on the notifications
// list, failure on the warnings list).
void device_file_write_done(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok);
// The text file a received part is written to ("" for file ids kept elsewhere); a
// settings dump's name carries the date stamp and the unit's CPU id.
std::string device_file_text_name(const trobot_vodudoduz_parameters& device, uint16_t file_id);

// ---- Robots ----
std::array<uint8_t, 32> pack_robot_parameter_frame(const trobot_vodudoduz_parameters& device);
std::array<uint8_t, 32> robot_command_frame(uint8_t code, const uint8_t* data, size_t length);
bool write_robot_params(trobot_vodudoduz_parameters& device);
bool send_robot_command(trobot_vodudoduz_parameters& device, uint8_t code, const uint8_t* data, size_t length);
void robot_params_written(trobot_vodudoduz_parameters& device, const uint8_t* frame, bool ok);

// ---- Operator actions on one device ----
// Out of the network: marks cleared, use box off, routed block forced out, the mask
// written, the change journalled; polling pauses 3 s.
void remove_from_network(trobot_vodudoduz_parameters& device);
// A switchable beacon flips between transmit (0) and receive (1); a receive-only one
// stays at 1 and says so.
void toggle_rx_tx(trobot_vodudoduz_parameters& device);
// Command 1 with the Band_Id of the selected system profile (255 for none).
bool set_radio_profile(trobot_vodudoduz_parameters& device, uint8_t flag);
// Command 7: frequency x 10 (u16) and the mode.
bool send_radio_scan(trobot_vodudoduz_parameters& device, float frequency_mhz, uint8_t mode);

// ---- Radio register blocks ----
// The answer of a register read decoded into the set's rows by the chip its image names.
void apply_radio_regs(trobot_vodudoduz_parameters& device, tradio_settings_set& set);
// Writes one block from its rows: only the radio address when the address is all that
// changes (and the setting allows it), else the whole block. from_dialog: the operator
// entered the address in the address dialog.
bool write_radio_block(trobot_vodudoduz_parameters& device, tradio_settings_set& set, bool from_dialog);
// A radio row of the main block other than the address and stream-channel rows, or the
// "Radio profile" row, holds a change ready to be written.
bool radio_rows_pending_change(const trobot_vodudoduz_parameters& device);

}  // namespace vz
