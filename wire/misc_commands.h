// The codes of the numbered (miscellaneous) commands that register 0xB007 carries after its
// guard (wire/protocol_constants.h): one list, so that the library, the device simulator
// and every part of the program that sends one name the same command by the same code.
// What each command carries is told where it is built.
#pragma once

#include <cstdint>

namespace tessaro::protocol::misc {

constexpr uint8_t kRadioProfile = 1;            // selects a radio system profile (255: the defaults)
constexpr uint8_t kZeroImu = 3;                 // zeroes the IMU
constexpr uint8_t kTimeSyncConfirmed = 5;       // the PC time, with an answer awaited
constexpr uint8_t kEraseMap = 6;                // erases the map (its first argument picks what)
constexpr uint8_t kRadioScan = 7;               // radio spectrum scan at a frequency
constexpr uint8_t kTestEmission = 9;            // the radio test window's emission
constexpr uint8_t kDefaultsPortion = 10;        // one portion of a default-settings upload
constexpr uint8_t kArchitecture = 14;           // the modem's architecture row
constexpr uint8_t kUwbCalibration = 16;         // the UWB calibration window's values
constexpr uint8_t kUpdateLocation = 18;         // manual location update
constexpr uint8_t kUploadMap = 19;              // uploads the map to a beacon
constexpr uint8_t kCancelMapUpload = 20;
constexpr uint8_t kOptionSwitch = 21;           // the modem's option switch
constexpr uint8_t kTimeSync = 29;               // the PC time, unconfirmed
constexpr uint8_t kAlarmState = 31;
constexpr uint8_t kPressedBeacon = 33;          // the map window's pressed beacon
constexpr uint8_t kApplyDefaults = 34;          // defaults applied (upload steps)
constexpr uint8_t kMapOrigin = 35;
constexpr uint8_t kProfileDefaults = 36;        // defaults of a new system profile loaded
constexpr uint8_t kRadioProfileSettings = 37;   // after a radio-profile change
constexpr uint8_t kAbsoluteCalibration = 38;
constexpr uint8_t kDistancesMeasurement = 39;
constexpr uint8_t kApplyDefaultsQuiet = 41;     // defaults applied without a prompt (upload steps)
constexpr uint8_t kSuperMapToBeacon = 43;       // super-map upload trigger
constexpr uint8_t kSupermap = 44;               // super-map sub-commands, freeze-map button
constexpr uint8_t kWifiScan = 45;               // the test bench's Wi-Fi scan
constexpr uint8_t kLengthPrefixed = 46;         // carries its first payload byte + 2 bytes
constexpr uint8_t kRelayRadioPacket = 47;       // a stream's own-radio packet relayed back
constexpr uint8_t kRestartImuStream = 48;       // an IMU stream seen anew or out of sequence
constexpr uint8_t kTemporaryProfile = 49;       // the device search's temporary RF-scan profile
constexpr uint8_t kMapBuildMode = 50;
constexpr uint8_t kCpuGated = 51;               // address change and other CPU-gated commands
constexpr uint8_t kPreliminaryBeaconSearch = 53;
constexpr uint8_t kBeaconSearch = 55;
constexpr uint8_t kDistanceCorrection = 56;     // uploads the distance correction
constexpr uint8_t kUrgent = 57;                 // goes through a request of its own, never queued behind another
constexpr uint8_t kYawUpdate = 61;              // IMU fusion yaw update
constexpr uint8_t kRouterTimings = 250;         // the command file's router timings (sent as 41)

}  // namespace tessaro::protocol::misc
