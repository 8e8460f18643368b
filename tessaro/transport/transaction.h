// One request on the current port: build the frame, exchange bytes, check the answer
// into an outcome, log and count it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "tessaro/transport/request_template.h"

namespace tessaro {

// Error codes of a transaction.
enum transaction_code : int32_t {
  kTxOk = 0,
  kTxPort = 3,           // detail: exchange result
  kTxCrc = 4,            // detail: frame 0 or 1
  kTxException = 5,      // detail: exception code
  kTxByteCount = 7,      // detail: frame 0 or 1
  kTxRelayRefused = 8,   // second frame is 0x7F to a write
  kTxNoSecondFrame = 17,
  kTxWrongAddress = 27,
  kTxFirmwareSum = 26,   // produced by the firmware block writes themselves
};

// Results of the byte exchange.
enum exchange_result : int32_t {
  kExOk = 0,
  kExWriteFailed = 1,
  kExNoAnswer = 2,
  kExNoPort = 3,
};

struct transaction_outcome {
  uint8_t ok = 0;
  int32_t code = 0;
  int32_t detail = 0;
};

// The shared request and answer buffers. Exports fill and decode them outside the
// transaction lock, so the host runs one request export at a time.
struct request_buffers {
  std::array<uint8_t, 256> request{};
  std::array<uint8_t, 256> answer{};
  std::array<uint8_t, 256> first_answer{};
  static request_buffers& instance();
};

constexpr size_t kAnswerCapacity = 290;

// Where an answer to a request frame begins: the address and function code it echoes.
struct answer_shape {
  uint8_t address = 0;
  uint8_t function = 0;
};
answer_shape answer_shape_of(const uint8_t* frame, size_t frame_length);

// Counts the whole answers (reads and exceptions with a good CRC) among bytes an exchange
// threw away, into transport_state's late_answers, and returns how many there were.
size_t note_late_answers(const uint8_t* bytes, size_t count);

// Exchanges one frame on the current port. length is the expected answer length on
// entry and the received length on return; sent_at (when given) gets the time the request
// was written, and is left alone when it never was.
int32_t port_exchange(const uint8_t* frame, size_t frame_length, uint8_t* answer,
                      size_t& length, bool double_answer, bool count_from_header,
                      std::chrono::steady_clock::time_point* sent_at = nullptr);

// The whole transaction under transaction_lock, with the version-prefix and
// reconnect rules for the unit on the port.
transaction_outcome device_transaction(uint8_t address, const request_template& t);

// Hooks of the port layer, set at start-up by the modules that own them:
// whether a single exchange is pending, the reconnect of the main port, and whether a
// down UDP link refused the last request (such a request is neither logged nor counted).
// Plain functions: every exchange asks some of them.
struct transaction_hooks {
  bool (*single_exchange_pending)() = nullptr;
  void (*reconnect_main_port)() = nullptr;
  bool (*udp_link_down_refused)() = nullptr;
  // Closes the ports when a hold was asked for while an exchange had them (runs under
  // transaction_lock, between exchanges).
  void (*apply_pending_hold)() = nullptr;
  static transaction_hooks& instance();
};

// Sets all 256 bytes of the request and answer data buffers to value.
void fill_request_buffers(uint8_t value);

}  // namespace tessaro
