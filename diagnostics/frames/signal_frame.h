// One received ultrasound frame: the samples a receiver captured during one measurement
// and what it detected itself (the signal header). Frames come from a register read of a
// capture (the library fills an ultrasound_rcv_data record) or from a streamed capture
// (31 raw header bytes, decoded here the way the library decodes a read).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessaro.h"

namespace vz {

// The sample bytes a frame keeps: eight blocks of 32, with room for a register read's
// whole buffer.
constexpr size_t kFrameSampleBytes = 256;
constexpr size_t kFrameBufferBytes = 300;
// shift_cm when the header carries no shift.
constexpr int32_t kNoHeaderShift = 100500;
constexpr size_t kSignalHeaderBytes = 31;

// One detection window of the newer header layout. The point fields come from the
// second header block and are filled only when the frame is extended.
struct front_window {
  int32_t correction = 0;  // hundredths of a metre; 19 means none
  int32_t width = 0;       // tens of millimetres
  int32_t a0_level = 0;
  int32_t position = 0;    // millimetres
  int32_t width2 = 0;      // tens of millimetres
  int32_t a1_level = 0;
  int32_t point1_position = 0;
  int32_t point1_level = 0;
  int32_t point2_position = 0;
  int32_t point2_level = 0;
};

// The header fields of a frame, by meaning.
struct signal_header {
  uint8_t source_code = 0;     // the channel the frame belongs to
  uint8_t invalid_blocks = 0;  // bit b: sample block b is invalid
  float start_offset_m = 0;    // distance of the first sample
  int32_t trigger_a0_position = 0, trigger_a0_level = 0;  // end of the rising front
  int32_t trigger_a1_position = 0, trigger_a1_level = 0;  // start of the rising front
  int32_t front_end_position = 0, front_end_level = 0;
  int32_t distance_position = 0;  // millimetres; 0: none
  int32_t shift_cm = kNoHeaderShift;
  int32_t scale = 0;              // 0: none
  int32_t contrast_sum = 0;       // 0: none
  int32_t candidate2_position = 0, candidate2_strength = 0;
  int32_t candidate3_position = 0, candidate3_strength = 0;
  uint8_t receive_distance_m = 0;  // 0: unknown
  std::array<front_window, 3> front_windows{};
  int32_t filter_report = 255;  // 255: none; bit 7: automatic, bits 0-6 + 1: the filter it chose
  uint8_t fresh = 0;            // a new measurement
  uint8_t extended = 0;         // the second header block was read
};

// The header of a record as the library fills it.
signal_header header_of(const ultrasound_rcv_data& d);

// The record of a streamed frame: its 31 header bytes, the receive distance in
// millimetres and the filter byte. A stream frame starts at 0 m, has no invalid blocks,
// is always fresh and never extended. A receive distance beyond 255 m reads as 255 m.
ultrasound_rcv_data rcv_data_from_stream(const uint8_t* header, uint32_t receive_distance_mm, uint8_t filter);

// A frame as the display takes it.
struct signal_frame {
  std::vector<uint8_t> samples;  // at least kFrameBufferBytes, zeros past what was given
  ultrasound_rcv_data record{};
  bool from_stream = false;
  bool second_set = false;  // the second channel of a two-channel stream frame
};

// Copies `length` sample bytes (at most kFrameBufferBytes): the caller keeps its buffer.
signal_frame frame_of(const uint8_t* samples, size_t length, const ultrasound_rcv_data& record, bool from_stream,
                      bool second_set);
// The frame of an oscilloscope stream packet.
signal_frame frame_of(const oscill_1chan& packet);
// The two frames of a listener stream packet: channel 1, then channel 2 (second set).
std::array<signal_frame, 2> frames_of(const oscill_2chan& packet);

}  // namespace vz
