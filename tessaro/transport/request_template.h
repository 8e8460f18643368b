// One register request as the table describes it: what frame to build and what answer
// to expect.
#pragma once

#include <cstdint>

namespace tessaro {

enum class request_kind : uint8_t { read = 0, write = 1, read_with_data = 2, raw_read = 3, raw_write = 4 };

struct request_template {
  request_kind kind = request_kind::read;
  uint16_t reg = 0;
  uint8_t byte4 = 0;  // the request's mode byte
  uint8_t byte5 = 0;
  uint8_t write_length = 0;
  uint8_t request_frame_length = 0;
  uint8_t answer_data_length = 0;
  uint8_t answer_frame_length = 0;  // 0: not checked
  uint8_t double_answer = 0;
  uint8_t write_code = 1;  // 1: function 0x10, 0: 0x11 (and a relayed request answers twice)
  uint8_t any_count = 0;

  // The four builders of the table.
  static request_template read(uint16_t reg, uint8_t n, uint8_t mode) {
    request_template t;
    t.kind = request_kind::read;
    t.reg = reg;
    t.byte4 = mode;
    t.request_frame_length = 8;
    t.answer_data_length = n;
    t.answer_frame_length = uint8_t(n + 5);
    return t;
  }
  static request_template write(uint16_t reg, uint8_t n, uint8_t mode) {
    request_template t;
    t.kind = request_kind::write;
    t.reg = reg;
    t.byte4 = mode;
    t.write_length = n;
    t.request_frame_length = uint8_t(n + 9);
    t.answer_frame_length = 8;
    return t;
  }
  static request_template raw_read() {
    request_template t;
    t.kind = request_kind::raw_read;
    t.request_frame_length = 8;
    return t;
  }
  static request_template raw_write() {
    request_template t = raw_read();
    t.kind = request_kind::raw_write;
    t.answer_frame_length = 8;
    return t;
  }
};

}  // namespace tessaro
