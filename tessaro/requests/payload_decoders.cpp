/*
 * Turns captured bytes into records without talking to a device. The kubrel decoders first compare
 * the type code of a 129-byte ring entry and leave the caller's record untouched when it is not
 * one they handle; only then do they read fixed offsets. Radio packets go another way: the kind
 * letter picks one of three records shared by the whole process, and the returned kind tells the
 * caller which one to copy before the next decode.
 */
#include "tessaro/requests/payload_decoders.h"

#include <cstring>

#include "wire/bytes.h"

namespace tessaro {

namespace {

constexpr size_t kEntryBytes = 129;
constexpr size_t kLidars = 12;
constexpr uint8_t kPartLocation = 1;
constexpr uint8_t kPartExtra = 2;

constexpr uint8_t kLetterLocation = 'q';
constexpr uint8_t kLetterTelemetry = 't';
constexpr uint8_t kLetterUserPayload = '[';
constexpr uint8_t kKindNone = 0;
constexpr uint8_t kKindLocation = 1;
constexpr uint8_t kKindTelemetry = 2;
constexpr uint8_t kKindUserPayload = 3;
constexpr uint8_t kLocationRelayed = 0x04;  // bit 2 of byte 5: not a location to decode

byte_view entry_view(const uint8_t* entry) { return byte_view(entry, kEntryBytes); }

// Coordinates are scaled by 10: a raw 4000 becomes 40000, which needs the 32-bit result. extra is
// not touched, so after a main payload it still holds the caller's value.
void fill_location(const byte_view& e, size_t x_at, size_t y_at, kubrel_location* r) {
  r->x = int32_t(e.i16(x_at)) * 10;
  r->y = int32_t(e.i16(y_at)) * 10;
  r->z = 0;
  std::memset(r->reserved, 0, sizeof(r->reserved));
}

}  // namespace

uint16_t payload_type_code(const uint8_t* entry) { return entry_view(entry).u16(2); }

bool kubrel_telemetry_decode(const uint8_t* entry, kubrel_telemetry* r) {
  if (payload_type_code(entry) != kKubrelMain) return false;
  const byte_view e = entry_view(entry);
  r->value30 = uint16_t(e.u8(30) * 100);
  r->value31 = int16_t(e.i16(31) * 10);
  r->value34 = e.i8(34);
  r->value35 = e.i8(35);
  r->word36 = e.u16(36);
  r->word38 = e.u16(38);
  std::memset(r->reserved, 0, sizeof(r->reserved));
  return true;
}

bool kubrel_lidars_decode(const uint8_t* entry, kubrel_lidars* r) {
  if (payload_type_code(entry) != kKubrelMain) return false;
  const byte_view e = entry_view(entry);
  for (size_t i = 0; i < kLidars; ++i) {
    // The low 12 bits and the top 4 are separate values: 0x3123 gives 291 and 3.
    const uint16_t w = e.u16(4 + 2 * i);
    r->entries[i] = {uint16_t(w & 0x0FFF), uint8_t(w >> 12), 0};
  }
  std::memset(r->reserved, 0, sizeof(r->reserved));
  return true;
}

uint8_t kubrel_location_decode(const uint8_t* entry, kubrel_location* r) {
  const byte_view e = entry_view(entry);
  switch (payload_type_code(entry)) {
    case kKubrelMain:
      fill_location(e, 44, 47, r);
      return kPartLocation;
    case kKubrelExtra:
      fill_location(e, 27, 29, r);
      r->extra = e.u16(24);
      return kPartLocation | kPartExtra;
    default:
      return 0;
  }
}

uint8_t kubrel_location_extra_decode(const uint8_t* entry, kubrel_location* r) {
  if (payload_type_code(entry) != kKubrelExtra) return 0;
  r->extra = entry_view(entry).u16(24);
  return kPartExtra;
}

radio_packet_records& radio_packet_records_instance() {
  static radio_packet_records records{};
  return records;
}

uint8_t radio_packet_decode(const uint8_t* packet, uint8_t length) {
  const byte_view p(packet, length);
  auto& records = radio_packet_records_instance();
  switch (p.u8(4)) {
    case kLetterLocation: {
      // Returns before the shared record is written, so the previous location stays in it.
      if (p.u8(5) & kLocationRelayed) return kKindNone;
      radio_location& r = records.location;
      r.address = p.u8(3);
      p.copy(5, r.data, sizeof(r.data));
      return kKindLocation;
    }
    case kLetterTelemetry: {
      radio_telemetry& r = records.telemetry;
      r.address = p.u8(3);
      // The length the packet states, not cut to what arrived: a 10-byte packet stating 8 yields
      // three real bytes and five zeros.
      r.length = p.u8(6);
      p.copy(7, r.data, r.length);
      return kKindTelemetry;
    }
    case kLetterUserPayload: {
      radio_user_payload& r = records.user_payload;
      // Counts the whole packet although data starts at byte 5: of 20 bytes, 15 are real and the
      // last 5 are 0.
      r.length = length;
      p.copy(5, r.data, length);
      return kKindUserPayload;
    }
    default:
      return kKindNone;
  }
}

}  // namespace tessaro
