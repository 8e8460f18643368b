// The records that the default-settings files fill. Their groups travel byte for byte in
// the default-settings commands, so each record is its wire image: a fixed block of bytes
// at fixed offsets, little-endian, with the presence masks beside the groups they describe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/params/radio_chip.h"
#include "wire/bytes.h"

namespace vz {

// One raw point of a measured distance gradient: the value and the distance at which it
// was measured, both in metres.
struct tcal_line {
  float value = 0;
  float distance = 0;
};

// The distance calibration: 205 bytes (file present, check sum, entry count, room for 32
// six-byte correction entries, raw point count) and the raw points it owns.
constexpr size_t kCalibrationSize = 205;
constexpr size_t kCalPresent = 0;
constexpr size_t kCalChecksum = 1;
constexpr size_t kCalCount = 3;
constexpr size_t kCalEntries = 4;
constexpr size_t kCalEntryMax = 32;
constexpr size_t kCalRawCount = 196;
constexpr size_t kCalPointsMax = 255;

struct distance_calibration {
  std::array<uint8_t, kCalibrationSize> bytes{};
  std::vector<tcal_line> points;
};

// A view of a calibration kept inside a larger record.
struct calibration_ref {
  uint8_t* bytes;  // kCalibrationSize bytes
  std::vector<tcal_line>* points;
};

constexpr size_t kTriggerTableSize = 60;
constexpr size_t kFilterTableSize = 90;

// ---- Beacon defaults ----
constexpr size_t kBeaconDefaultsSize = 658;
constexpr size_t kBeaconChannel1 = 0;
constexpr size_t kBeaconChannel2 = 3;
constexpr size_t kBeaconMode = 6;
constexpr size_t kBeaconModePresent = 19;
constexpr size_t kBeaconUs = 27;
constexpr size_t kBeaconUsPresent = 81;
constexpr size_t kBeaconMisc = 89;
constexpr size_t kBeaconMiscPresent = 103;
constexpr size_t kBeaconImu = 111;
constexpr size_t kBeaconImuPresent = 141;
constexpr size_t kBeaconTrigger1 = 149;
constexpr size_t kBeaconTrigger1Loaded = 209;
constexpr size_t kBeaconTrigger2 = 210;
constexpr size_t kBeaconTrigger2Loaded = 270;
constexpr size_t kBeaconFilters = 271;
constexpr size_t kBeaconFiltersLoaded = 361;
constexpr size_t kBeaconCalibration = 362;
constexpr size_t kBeaconEkf = 567;
constexpr size_t kBeaconEkfPresent = 650;

struct tdefaults_beacon {
  std::array<uint8_t, kBeaconDefaultsSize> bytes{};
  std::vector<tcal_line> calibration_points;

  uint64_t mask(size_t offset) const { return tessaro::load_le<uint64_t>(bytes.data() + offset); }
  calibration_ref calibration() { return {bytes.data() + kBeaconCalibration, &calibration_points}; }
};

// ---- Modem defaults ----
constexpr size_t kModemDefaultsSize = 482;
constexpr size_t kModemChannel1 = 0;
constexpr size_t kModemChannel2 = 3;
constexpr size_t kModemModes = 6;
constexpr size_t kModemModesPresent = 17;
constexpr size_t kModemRouter = 25;
constexpr size_t kModemRouterPresent = 65;
constexpr size_t kModemRouterExtra = 73;
constexpr size_t kModemRouterExtraPresent = 196;
constexpr size_t kModemTimings = 204;
constexpr size_t kModemTimingsPresent1 = 313;
constexpr size_t kModemTimingsPresent2 = 321;
constexpr size_t kModemTail1 = 329;
constexpr size_t kModemTail1Present = 332;
constexpr size_t kModemTail2 = 333;
constexpr size_t kModemTail2Present = 336;
constexpr size_t kModemFloors = 337;
constexpr int kModemFloorCount = 16;
constexpr size_t kModemFloorEntry = 9;

struct modem_defaults_image {
  std::array<uint8_t, kModemDefaultsSize> bytes{};
  // A floor key of the loaded file had no value: the floor table is not sent.
  bool floors_without_value = false;

  uint64_t mask(size_t offset) const { return tessaro::load_le<uint64_t>(bytes.data() + offset); }
};

// ---- Radio register files ----
constexpr size_t kRadioRegistersSize = 411;
constexpr size_t kRadioSlotCount = 5;
constexpr size_t kRadioSlotSize = 80;
constexpr size_t kRadioChipKindAt = 0;
constexpr size_t kRadioBandAt = 4;
constexpr size_t kRadioSlots = 6;
constexpr size_t kRadioLoaded = 406;
constexpr size_t kRadioRegisterCount = 50;
// The bytes of a slot that a device takes: all named fields and the 50 registers.
constexpr size_t kCc1101SlotSent = 79;
constexpr size_t kCc1200SlotSent = 73;

struct radio_profile_registers {
  std::array<uint8_t, kRadioRegistersSize> bytes{};

  uint32_t chip_kind() const { return tessaro::load_le<uint32_t>(bytes.data() + kRadioChipKindAt); }
  uint8_t band() const { return bytes[kRadioBandAt]; }
  const uint8_t* slot(size_t i) const { return bytes.data() + kRadioSlots + kRadioSlotSize * i; }
  uint8_t* slot(size_t i) { return bytes.data() + kRadioSlots + kRadioSlotSize * i; }
  bool slot_loaded(size_t i) const { return i < kRadioSlotCount && bytes[kRadioLoaded + i] != 0; }
};

}  // namespace vz
