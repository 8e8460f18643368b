// Decoders of the map family whose input is a whole answer block: the position pack and
// the stream log. They take the answer with its length and never read past it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro.h"
#include "wire/bytes.h"

namespace tessaro {

// The three forms of a position pack: register, answer length, entry size and the
// offset of the status byte.
struct pack_form {
  uint16_t reg;
  uint8_t length;
  size_t entry_size;
  size_t status_offset;
};
// Options bit 0 picks the 18-byte entries, else bit 1 the 22-byte ones, else 16 bytes.
pack_form pack_form_for(uint8_t options);

// Fills the six devices and the status fields; returns the status byte. The first
// device's X is one larger when bit 0 of the status says so.
uint8_t decode_coordinates_pack(const byte_view& answer, const pack_form& form, devices_coordinates_pack* r);

// Fills the stream log from a 128-byte answer: entries whose checksum fails keep length
// 0; an entry that would run past the answer ends the walk.
void decode_stream_log(const byte_view& answer, stream_log* r);

}  // namespace tessaro
