// The 31-byte header a receiver sends with a captured signal: its own detection results
// (the rising front, the measured distance, two other candidate fronts, the contrast
// figure, the window's shift and scale) in one layout, and the three detection windows of
// newer receivers read from the same bytes in a second layout. A register read of a
// capture and a streamed capture carry the same bytes; both are decoded here.
#include <cstring>

#include "tessaro.h"
#include "tessaro/requests/signal_dump_requests.h"
#include "wire/bytes.h"

namespace tessaro {

void decode_signal_header(const uint8_t* header, size_t length, ultrasound_rcv_data* d, bool with_windows) {
  if (!d) return;
  const byte_view h(header, length);
  d->info0 = h.u16(0);
  d->info2 = h.i16(2);
  d->info4 = h.u16(4);
  d->info6 = h.i16(6);
  d->info12 = h.u16(12);
  d->info14 = h.i16(14);
  d->info8 = h.u16(8);
  d->info18 = h.i16(18);
  d->info20 = h.u8(20);
  d->info21 = h.u16(21);
  // Each pair is {position, strength}; the stronger candidate goes first.
  const bool swapped = h.u16(27) > h.u16(23);
  const uint32_t first[2] = {h.u16(25), h.u16(23)};
  const uint32_t second[2] = {h.u16(29), h.u16(27)};
  std::memcpy(d->pair_a, swapped ? second : first, sizeof(d->pair_a));
  std::memcpy(d->pair_b, swapped ? first : second, sizeof(d->pair_b));
  if (!with_windows) return;

  d->g1_b0 = h.i8(0), d->g1_b1 = h.u8(1), d->g1_b2 = h.u8(2);
  d->g1_w3 = h.u16(3), d->g1_b5 = h.u8(5), d->g1_b6 = h.u8(6);
  d->g2_b7 = h.i8(7), d->g2_b8 = h.u8(8), d->g2_b9 = h.u8(9);
  d->g2_w10 = h.u16(10), d->g2_b12 = h.u8(12), d->g2_b13 = h.u8(13);
  d->g3_b14 = h.i8(14), d->g3_b15 = h.u8(15), d->g3_b16 = h.u8(16);
  // The third window's position has its high byte apart from its low one.
  d->g3_w17_25 = uint16_t(h.u8(17) | h.u8(25) << 8);
  d->g3_b26 = h.u8(26), d->g3_b29 = h.u8(29);
}

}  // namespace tessaro

extern "C" {

void decode_ultrasound_signal_header(const uint8_t* header, int32_t length, ultrasound_rcv_data* d) {
  tessaro::decode_signal_header(header, length > 0 ? size_t(length) : 0, d, true);
}

}  // extern "C"
