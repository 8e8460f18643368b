// A port for the fuzz targets that run the library's requests: it answers each request
// frame with a well-formed frame whose data bytes come from the fuzzer's input, so that the
// answers get past the frame and CRC checks and every record decoder sees arbitrary data,
// byte counts the request did not ask for, exceptions and spoiled CRCs. In seed mode it
// answers from the simulated network instead and notes each answer in the input's form.
//
// One answer per request frame: a control byte (bit 7: an exception answer with the next
// byte as its code; bit 6: the next byte is the data count, otherwise the count the
// request expects; bit 5: the five-byte header of a read with data; bit 4: a spoiled CRC),
// then the data bytes. An exhausted input answers nothing.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tessaro/ports/port_item.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/transaction.h"
#include "tessaro/transport/transport_state.h"
#include "tools/devsim/sim_network.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"

// The requests pause between their tries for a real device to recover; the answers here
// come at once, so the pauses would only slow the run down. (Each target is one source
// file, so these are defined once per program.)
extern "C" int nanosleep(const struct timespec*, struct timespec*) { return 0; }
extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) { return 0; }

namespace fuzzsupport {

class input {
 public:
  input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class answering_port final : public tessaro::tcomm_port_item {
 public:
  input* in = nullptr;
  devsim::sim_network* sim = nullptr;
  std::vector<uint8_t>* seed = nullptr;

  uint8_t write(const uint8_t* data, size_t, size_t length) override {
    request_.assign(data, data + length);
    answer_.clear();
    at_ = 0;
    made_ = false;
    return 1;
  }
  uint8_t read(uint8_t* buffer, size_t capacity, size_t& count, tessaro::answer_complete_fn) override {
    if (!made_) {
      made_ = true;
      if (sim) record(count);
      else make(count);
    }
    const size_t n = std::min({count, capacity, answer_.size() - at_});
    // No answer at all leaves the vector without storage: nothing to copy from it.
    if (n > 0) std::memcpy(buffer, answer_.data() + at_, n);
    at_ += n;
    count = n;
    return 1;
  }
  void close() override {}
  bool apply_timeout_profile(uint8_t) override { return true; }
  std::string display_name() const override { return "answers"; }

 private:
  void make(size_t expected) {
    if (request_.size() < 2 || in->empty()) return;
    const uint8_t c = in->next();
    answer_ = {request_[0], request_[1]};
    if (c & 0x80) {
      answer_[1] |= 0x80;
      answer_.push_back(in->next());
    } else {
      const size_t header = (c & 0x20) ? 5 : 3;
      if (header == 5) answer_.insert(answer_.end(), request_.begin() + 2, request_.begin() + std::min<size_t>(4, request_.size()));
      answer_.resize(header - 1);
      const size_t n = (c & 0x40) ? in->next() : std::min<size_t>(expected > header + 2 ? expected - header - 2 : 0, 255);
      answer_.push_back(uint8_t(n));
      for (size_t i = 0; i < n; ++i) answer_.push_back(in->next());
    }
    answer_.resize(answer_.size() + 2);
    tessaro::crc16_append(answer_.data(), answer_.size() - 2);
    if (c & 0x10) answer_.back() ^= 0x5A;
  }

  // The network's answer, and the control and data bytes that make it again.
  void record(size_t expected) {
    const std::vector<devsim::output_chunk> chunks = sim->handle(request_.data(), request_.size());
    if (chunks.empty() || chunks.back().bytes.size() < 5) return;
    const std::vector<uint8_t> a = chunks.back().bytes;
    answer_ = a;
    if (a[1] & 0x80) {
      seed->insert(seed->end(), {0x80, a[2]});
      return;
    }
    const bool with_data = a[1] == tessaro::protocol::kFnReadWithData;
    const size_t header = with_data ? 5 : 3;
    if (a.size() < header + 2) return;
    const size_t n = a.size() - header - 2;
    uint8_t c = with_data ? 0x20 : 0;
    if (a.size() != expected) c |= 0x40;
    seed->push_back(c);
    if (c & 0x40) seed->push_back(uint8_t(n));
    seed->insert(seed->end(), a.begin() + long(header), a.end() - 2);
    // The header's count byte is remade from n: what the checks read is the same.
    answer_.resize(header - 1);
    answer_.push_back(uint8_t(n));
    answer_.insert(answer_.end(), a.begin() + long(header), a.end() - 2);
    answer_.resize(answer_.size() + 2);
    tessaro::crc16_append(answer_.data(), answer_.size() - 2);
  }

  std::vector<uint8_t> request_, answer_;
  size_t at_ = 0;
  bool made_ = false;
};

inline answering_port& port() {
  static answering_port p;
  return p;
}

// Runs one request from the same library state each time: the port current, the buffers
// cleared, bad CRCs refused.
template <class F>
void run_on_port(F&& request) {
  port().is_open = 1;
  tessaro::port_registry().current_port = &port();
  tessaro::transport_state::instance().accept_bad_crc = false;
  tessaro::fill_request_buffers(0);
  request();
  tessaro::port_registry().current_port = nullptr;
}

}  // namespace fuzzsupport
