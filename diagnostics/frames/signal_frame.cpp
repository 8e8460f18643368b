/*
 * Brings frames from register reads and from stream packets into one form, signal_frame. A stream
 * packet's raw header is first decoded into the same record type that a read delivers, so
 * header_of can serve both. The samples are copied into a buffer of fixed size, and the record is
 * stored undecoded beside them; header_of is a separate step that gives its fields their meaning.
 */
#include "diagnostics/frames/signal_frame.h"

#include <algorithm>
#include <cstring>


namespace vz {

namespace {

front_window window_of(int8_t correction, uint8_t width, uint8_t a0_level, uint16_t position, uint8_t width2,
                       uint8_t a1_level, uint16_t p1, uint8_t p1_level, uint16_t p2, uint8_t p2_level) {
  front_window w;
  w.correction = correction;
  w.width = width;
  w.a0_level = a0_level;
  w.position = position;
  w.width2 = width2;
  w.a1_level = a1_level;
  w.point1_position = p1;
  w.point1_level = p1_level;
  w.point2_position = p2;
  w.point2_level = p2_level;
  return w;
}

}  // namespace

signal_header header_of(const ultrasound_rcv_data& d) {
  signal_header h;
  h.source_code = d.sequence;
  h.invalid_blocks = d.page2_extra;
  h.start_offset_m = d.value;
  h.trigger_a0_position = int32_t(d.info0);
  h.trigger_a0_level = d.info2;
  h.trigger_a1_position = int32_t(d.info4);
  h.trigger_a1_level = d.info6;
  h.front_end_position = int32_t(d.info12);
  h.front_end_level = d.info14;
  h.distance_position = int32_t(d.info8);
  h.shift_cm = d.info18;
  h.scale = int32_t(d.info20);
  h.contrast_sum = int32_t(d.info21);
  h.candidate2_position = int32_t(d.pair_a[0]);
  h.candidate2_strength = int32_t(d.pair_a[1]);
  h.candidate3_position = int32_t(d.pair_b[0]);
  h.candidate3_strength = int32_t(d.pair_b[1]);
  h.receive_distance_m = d.page3_extra;
  // The arguments are positional and mostly small integers, so a swapped pair would still compile.
  // The _p2_ fields fill width2's neighbours from point1_position on.
  h.front_windows[0] = window_of(d.g1_b0, d.g1_b1, d.g1_b2, d.g1_w3, d.g1_b5, d.g1_b6, d.g1_p2_w0, d.g1_p2_b2,
                                 d.g1_p2_w3, d.g1_p2_b5);
  h.front_windows[1] = window_of(d.g2_b7, d.g2_b8, d.g2_b9, d.g2_w10, d.g2_b12, d.g2_b13, d.g2_p2_w6, d.g2_p2_b8,
                                 d.g2_p2_w9, d.g2_p2_b11);
  h.front_windows[2] = window_of(d.g3_b14, d.g3_b15, d.g3_b16, d.g3_w17_25, d.g3_b26, d.g3_b29, d.g3_p2_w12,
                                 d.g3_p2_b14, d.g3_p2_w15, d.g3_p2_b17);
  h.filter_report = int32_t(d.info31);
  h.fresh = d.page5_flag;
  h.extended = d.two_info_pages;
  return h;
}

// Metres are whole and cut down: 12700 mm gives 12, and 300000 mm gives 255 where a plain cast
// would give 44. Under 1000 mm the result is 0, which receive_distance_of takes as no header
// distance and looks to the submaps instead.
ultrasound_rcv_data rcv_data_from_stream(const uint8_t* header, uint32_t receive_distance_mm, uint8_t filter) {
  ultrasound_rcv_data d{};
  decode_ultrasound_signal_header(header, header ? int32_t(kSignalHeaderBytes) : 0, &d);
  d.value = 0;
  // A wrapped byte would scale the whole curve wrongly; the longest distance it holds is
  // the nearest truth.
  d.page3_extra = uint8_t(std::min<uint32_t>(receive_distance_mm / 1000, 255));
  // Set after the decode, so these values stand whatever it left in the fields.
  d.info31 = filter;
  d.sequence = 0;
  d.page2_extra = 0;
  d.page5_flag = 1;
  d.two_info_pages = 0;
  return d;
}

signal_frame frame_of(const uint8_t* samples, size_t length, const ultrasound_rcv_data& record, bool from_stream,
                      bool second_set) {
  signal_frame f;
  // The buffer has its full size even for null or short input, so unfilled samples read as 0.
  f.samples.assign(kFrameBufferBytes, 0);
  if (samples) std::memcpy(f.samples.data(), samples, std::min(length, kFrameBufferBytes));
  f.record = record;
  f.from_stream = from_stream;
  f.second_set = second_set;
  return f;
}

signal_frame frame_of(const oscill_1chan& p) {
  return frame_of(p.samples, sizeof p.samples, rcv_data_from_stream(p.header, p.value_31, p.byte_36), false, false);
}

// Each channel has its own samples and header, but both share one receive distance and one filter
// byte. The last argument marks channel 2 as the second set.
std::array<signal_frame, 2> frames_of(const oscill_2chan& p) {
  return {frame_of(p.samples1, sizeof p.samples1, rcv_data_from_stream(p.header[0], p.value_62, p.byte_67), true,
                   false),
          frame_of(p.samples2, sizeof p.samples2, rcv_data_from_stream(p.header[1], p.value_62, p.byte_67), true,
                   true)};
}

}  // namespace vz
