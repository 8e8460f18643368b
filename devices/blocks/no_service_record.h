// A mobile beacon's submaps without service: the record at the front of its routed ext2
// block (byte 0 the number of 32-bit words up to the highest flagged submap, then a 256-bit
// mask). The device record keeps two copies of that block: the answer the device last gave
// (the set as read) and the reference copy, whose front carries the set as edited by the
// operator or a map file; what differs is written to the device with its next changed
// blocks, or when the device's next answer comes back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vz {

class trobot_vodudoduz_parameters;

constexpr size_t kNoServiceRecordBytes = 33;
using no_service_record = std::array<uint8_t, kNoServiceRecordBytes>;

// Device 0 keeps the mobile beacons' sets (modems of the hw32 and hubrex kinds from firmware
// 7.08), and the device is a mobile beacon whose set it keeps (not one on its own USB port).
bool modem_keeps_no_service_submaps(const trobot_vodudoduz_parameters& device0);
bool no_service_submaps_available(const trobot_vodudoduz_parameters& device);

// The record as the device last reported it; none before its first answer.
std::optional<no_service_record> no_service_record_read(const trobot_vodudoduz_parameters& device);
// The record as edited; none before the first answer or edit.
std::optional<no_service_record> no_service_record_edited(const trobot_vodudoduz_parameters& device);
// The edited record differs from what the device reported (or it has not answered yet).
bool no_service_edit_waits(const trobot_vodudoduz_parameters& device);
// The record becomes the edited one; false when the network keeps no set for the device
// (the record is kept all the same, for the map file).
bool edit_no_service_record(trobot_vodudoduz_parameters& device, const no_service_record& record);

}  // namespace vz
