// Values that the device protocol leaves to the two ends to agree on. The library and
// the device simulator both take them from here, so they can never drift apart.
#pragma once

#include <cstdint>

namespace tessaro::protocol {

// Byte 4 of every version answer: units of this system return it, foreign devices
// that happen to answer the frame do not.
constexpr uint8_t kFamilyMarker = 0x5A;

// Four-byte guards at the start of the state-changing commands, sent little-endian.
// A device ignores the command unless the guard matches.
constexpr uint32_t kResetGuard = 0x7E5A0B00u;       // 0xB000 reset
constexpr uint32_t kSleepGuard = 0x7E5A0B06u;       // 0xB006 sleep and wake
constexpr uint32_t kMiscGuard = 0x7E5A0B07u;        // 0xB007 numbered commands
constexpr uint32_t kStartGuardMain = 0x7E5AFB00u;   // 0xFB00 firmware start, main CPU
constexpr uint32_t kStartGuardSbc = 0x7E5AFB01u;    // 0xFB00 firmware start, embedded computer
constexpr uint32_t kStartGuardFile = 0x7E5AFB02u;   // 0xFB00 device file start

// Registers shared by both ends.
constexpr uint16_t kRegShortVersion = 0xFE00;
constexpr uint16_t kRegVersion = 0xFE01;
constexpr uint16_t kRegVersionPrefix = 0xFE02;
constexpr uint16_t kRegReset = 0xB000;
constexpr uint16_t kRegSleep = 0xB006;
constexpr uint16_t kRegMisc = 0xB007;
constexpr uint16_t kRegStart = 0xFB00;

constexpr uint8_t kAddressOnPort = 255;

}  // namespace tessaro::protocol
