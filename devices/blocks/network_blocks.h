// The blocks a device keeps for the network rather than for its own measurement: the
// radio register blocks, the modem's router blocks, the devices/submaps mask, the
// routed-device parameters, the submap parameters and the miscellaneous commands.
// The whole-device reads and writes (block_operations) decide which of them to queue;
// each operation here packs its rows into the block, runs its own gates and queues one
// request item, returning false (with nothing queued) when the device cannot take it.
// GUI thread only.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;
struct tradio_settings_set;

// ---- Radio register blocks ----
// Starts the set's read item (the main block or the second, TX, block).
bool read_radio_block(trobot_vodudoduz_parameters& device, tradio_settings_set& set);
// The set is written from its rows on the next polling tick.
void mark_radio_block_for_write(trobot_vodudoduz_parameters& device, tradio_settings_set& set);

// ---- Modem (router) blocks ----
bool read_router_params(trobot_vodudoduz_parameters& device);
bool write_router_params(trobot_vodudoduz_parameters& device, bool allow_tarnex, bool notify);
bool write_router_params2(trobot_vodudoduz_parameters& device, bool frequency_group, bool notify);
// Why the last write_router_params refused; empty after a successful queueing.
const std::string& router_write_refusal();

// ---- Devices/submaps mask (device 0) ----
bool write_devices_submaps_mask(trobot_vodudoduz_parameters& device);

// ---- Routed-device parameters ----
// flags bit 0 forces the write for a sleeping or not init-confirmed device; bits 0..4
// also travel as command bits. mark_pending marks the record's routed write pending.
bool write_routed_device_params(trobot_vodudoduz_parameters& device, uint8_t flags, bool mark_pending);
bool read_routed_device_ext_params(trobot_vodudoduz_parameters& device, int32_t submap);
bool read_routed_device_ext2_params(trobot_vodudoduz_parameters& device);
bool write_routed_device_ext2_params(trobot_vodudoduz_parameters& device);

// ---- Submap parameters (device 0) ----
// mode 0 the current submap, 1 apply, 3 as the submap Part of the model gives;
// skip_while_saving leaves a map being saved alone.
bool write_submap_params(trobot_vodudoduz_parameters& device, int32_t mode, bool skip_while_saving,
                         uint8_t snapshot);

// ---- Miscellaneous commands ----
// False without sending unless the port is open, the modem version known and the device
// init-confirmed.
bool send_misc_command(trobot_vodudoduz_parameters& device, uint8_t code, const uint8_t* payload,
                       size_t payload_size, uint8_t flag);
// The system profile's default settings (command 36).
bool send_misc_36(trobot_vodudoduz_parameters& device);
// The radio profile (command 37); for_stream puts 1 in the first payload byte.
bool send_misc_37(trobot_vodudoduz_parameters& device, bool for_stream);

}  // namespace vz
