// Values that the device protocol leaves to the two ends to agree on. The library and
// the device simulator both take them from here, so they can never drift apart. The
// register numbers are in wire/registers.h.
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

// The address of the unit on the port (the modem), and the broadcast address that no
// unit answers.
constexpr uint8_t kAddressOnPort = 255;
constexpr uint8_t kAddressBroadcast = 0;

// Function codes of request frames.
constexpr uint8_t kFnRead = 0x03;
constexpr uint8_t kFnWrite = 0x10;
constexpr uint8_t kFnWriteAlt = 0x11;
constexpr uint8_t kFnReadWithData = 0x47;
constexpr uint8_t kFnRawRead = 0x13;
constexpr uint8_t kFnRawWrite = 0x20;
constexpr uint8_t kRelayShift = 0x20;  // added to 0x03, 0x10, 0x11 in relay mode
// The second frame of a relayed write that the modem will not pass on.
constexpr uint8_t kFnRelayedWriteRefused = 0x7F;

}  // namespace tessaro::protocol
