#include "tessaro/transport/transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "tessaro/core/library.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/frame.h"
#include "tessaro/transport/traffic_log.h"
#include "tessaro/transport/transport_state.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace tessaro {

request_buffers& request_buffers::instance() {
  static request_buffers b;
  return b;
}

transaction_hooks& transaction_hooks::instance() {
  static transaction_hooks h;
  return h;
}

void fill_request_buffers(uint8_t value) {
  auto& b = request_buffers::instance();
  b.request.fill(value);
  b.answer.fill(value);
}

namespace {

constexpr size_t kScratch = 1024;
constexpr size_t kDrainRounds = 5;
constexpr size_t kDrainChunk = 200;

// Reads up to `want` bytes at `dst`, or on a serial port up to `take` (when more) of what
// is there once `want` came; false when the port refused the read. With `complete` the
// read ends as soon as the bytes so far form a whole answer.
bool read_into(tcomm_port_items& reg, uint8_t* dst, size_t want, size_t& got,
               answer_complete_fn complete = nullptr, size_t take = 0) {
  got = want;
  if (want == 0) return true;
  return reg.read_current(dst, std::max(want, take), got, complete) != 0;
}

// Reads up to `want` more bytes of an answer whose first bytes came already; false when the
// port refused the read.
bool read_rest(tcomm_port_items& reg, uint8_t* dst, size_t want, size_t& got) {
  got = want;
  if (want == 0) return true;
  return reg.read_rest_current(dst, want, got) != 0;
}

// How many bytes of other traffic an exchange reads past while it waits for the start of
// its answer: a stream at full line rate fills this in well under the port's time-out.
constexpr size_t kSkipBudget = 4096;

// Whether the first bytes (as many as there are, up to two) can begin an answer to a
// request of this address and function: the answering unit's address, then the function
// code, its exception form or the relay's refusal.
bool may_start_answer(const uint8_t* bytes, size_t count, const answer_shape& shape) {
  if (count >= 1 && bytes[0] != shape.address) return false;
  if (count >= 2) {
    const uint8_t fn = bytes[1];
    if (fn != shape.function && fn != (shape.function | 0x80) && fn != protocol::kFnRelayedWriteRefused)
      return false;
  }
  return true;
}

// What an exchange passed over before its answer, kept so that the whole answers among
// them are counted once the answer began.
struct passed_over {
  uint8_t bytes[kSkipBudget + kScratch];
  size_t count = 0;
};

// The modem's stream packets share the serial line with the answers: 0xFF, 'G' or 'J',
// two type bytes, a length byte, the payload and two CRC bytes. Their payload can hold any
// address and function pair, so they are passed over whole, never searched for an answer.
constexpr size_t kStreamHeader = 5;
constexpr size_t kStreamOverhead = 7;

enum class front_kind { answer, stream_packet, undecided, other };

// What the bytes at p (n of them, in a buffer that holds at most room) are for this
// request; `span` is the stream packet's whole length. Without `match`, whatever is not a
// stream packet is taken as the answer's start (the relayed unit's frame, which the checks
// judge themselves).
front_kind classify_front(const uint8_t* p, size_t n, size_t room, const answer_shape& shape, bool match,
                          size_t& span) {
  // A request of the stream's own start begins its answer the same way: such answers are
  // taken by their address and function alone.
  const bool stream_like_request =
      shape.address == 0xFF && (shape.function == 'G' || shape.function == 'J');
  if (!stream_like_request && p[0] == 0xFF) {
    if (n < 2) return front_kind::undecided;
    if (p[1] == 'G' || p[1] == 'J') {
      if (n < kStreamHeader) return front_kind::undecided;
      span = kStreamOverhead + p[4];
      if (span <= room) {
        if (n < span) return front_kind::undecided;
        if (crc16(p, span) == 0) return front_kind::stream_packet;
      }
    }
  }
  return !match || may_start_answer(p, std::min<size_t>(n, 2), shape) ? front_kind::answer : front_kind::other;
}

// Drops the bytes before the first place where this request's answer can start, stream
// packets whole. Returns how many more bytes must come before the front can be judged
// (0 when the buffer now begins where the answer can).
size_t drop_before_answer(uint8_t* buffer, size_t& have, size_t room, const answer_shape& shape, bool match,
                          passed_over& dropped) {
  size_t skip = 0;
  size_t more = 0;
  while (skip < have) {
    size_t span = 0;
    const front_kind k = classify_front(buffer + skip, have - skip, room, shape, match, span);
    if (k == front_kind::answer) break;
    if (k == front_kind::undecided) {
      more = std::max<size_t>(span, have - skip + 1) - (have - skip);
      break;
    }
    skip += k == front_kind::stream_packet ? span : 1;
  }
  if (skip > 0) {
    const size_t kept = std::min(skip, sizeof(dropped.bytes) - dropped.count);
    std::memcpy(dropped.bytes + dropped.count, buffer, kept);
    dropped.count += kept;
    std::memmove(buffer, buffer + skip, have - skip);
    have -= skip;
  }
  return more;
}

// Reads until buffer (room bytes) holds `need` bytes that begin where an answer to this
// request can begin. What comes before them on a shared line (stream packets, an answer
// that came too late for an earlier request, noise) is dropped, never taken for this
// answer. False when a read failed or, with `match`, the answer did not begin in time;
// got is then what is held. Without `match` only stream packets are passed over and a
// time-out ends the read as a plain read's does. The traffic passed over never makes the
// wait longer than a plain read of the answer's start would be on a quiet line: a modem
// that streams while the device stays silent would otherwise keep every read short of
// its time-out, and the exchange (with the request queue behind it) would wait for as
// long as the stream runs.
//
// `take` (when more than `need`) lets each read take that many bytes in all of what is
// there: an answer that came whole is then read in one go, not its start and then its rest.
// The number of bytes passed over is added to `passed` when given. The wait counts from
// `since` when given (the caller has just read the clock), else from now.
bool read_answer_start(tcomm_port_items& reg, uint8_t* buffer, size_t room, size_t need, size_t& got,
                       const answer_shape& shape, bool match = true, size_t take = 0,
                       size_t* passed = nullptr, std::chrono::steady_clock::time_point since = {}) {
  passed_over dropped;
  size_t have = 0;
  bool ok = true;
  const tcomm_port_item* port = reg.current_port.load();
  const uint32_t wait_ms = port ? port->read_wait_ms(need) : 0;
  if (since == std::chrono::steady_clock::time_point{}) since = std::chrono::steady_clock::now();
  const auto give_up = since + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // Nothing held yet (the usual first pass) has nothing to drop.
    const size_t more = have > 0 ? drop_before_answer(buffer, have, room, shape, match, dropped) : 0;
    if (more == 0 && have >= need) break;
    if (have == 0 && wait_ms > 0 && dropped.count > 0 && std::chrono::steady_clock::now() >= give_up) {
      ok = false;
      break;
    }
    const size_t want = std::min(std::max(more, need > have ? need - have : 0), room - have);
    size_t n;
    ok = want > 0 && read_into(reg, buffer + have, want, n, nullptr, std::min(take, room) > have ? std::min(take, room) - have : 0);
    if (ok) have += n;
    if (ok && n == 0 && !match) break;
    if (!ok || n == 0 || dropped.count > kSkipBudget) {
      (void)drop_before_answer(buffer, have, room, shape, match, dropped);
      ok = false;
      break;
    }
  }
  if (dropped.count > 0) note_late_answers(dropped.bytes, dropped.count);
  if (passed) *passed += dropped.count;
  got = have;
  return ok;
}

// Exchanges in a row that must each take exactly their answer before the next request goes
// out without the drain's count: see port_exchange.
constexpr uint32_t kStepsBeforeNoCount = 2;

}  // namespace

answer_shape answer_shape_of(const uint8_t* frame, size_t frame_length) {
  answer_shape s;
  if (frame_length >= 2) {
    s.address = frame[0];
    s.function = frame[1];
  }
  return s;
}

size_t note_late_answers(const uint8_t* bytes, size_t count) {
  size_t found = 0;
  for (size_t i = 0; i + 5 <= count;) {
    const uint8_t fn = bytes[i + 1];
    size_t length = 0;
    if (fn & 0x80) {
      length = 5;
    } else if (fn == protocol::kFnRead || fn == protocol::kFnRead + protocol::kRelayShift ||
               fn == protocol::kFnRawRead) {
      length = size_t(bytes[i + 2]) + 5;
    }
    if (length && i + length <= count && crc16(bytes + i, length) == 0) {
      ++found;
      i += length;
    } else {
      ++i;
    }
  }
  if (found) transport_state::instance().late_answers += int32_t(found);
  return found;
}

int32_t port_exchange(const uint8_t* frame, size_t frame_length, uint8_t* answer,
                      size_t& length, bool double_answer, bool count_from_header,
                      std::chrono::steady_clock::time_point* sent_at) {
  auto& reg = port_registry();
  if (auto apply = transaction_hooks::instance().apply_pending_hold) apply();
  tcomm_port_item* port = reg.current_port.load();
  if (!port || !port->is_open) return kExNoPort;

  uint8_t scratch[kScratch];
  // The drain takes what waits on the line before the request: stale bytes, and above all
  // an answer that came after its request gave up, which would otherwise be taken for the
  // answer to this one. Counting the input queue costs a system call on a serial line, and
  // it can find nothing when every request sent has had its answer taken, exactly, and
  // nothing but the exchanges used the line since: then only bytes the device sends unasked
  // can be waiting, and the answer's read passes over those as it does when they come
  // after the request. That is known after two such exchanges in a row, not one: a
  // timed-out request's late answer can look like the next request's own, whose real
  // answer then comes behind it, where the count before the exchange after finds it.
  const uint32_t touches = port->line_touches.load();
  const bool in_step =
      port->is_serial() && port->exchanges_in_step >= kStepsBeforeNoCount && touches == port->touches_seen;
  const uint32_t steps_before = port->exchanges_in_step;
  port->exchanges_in_step = 0;  // counted again below when this one takes exactly its answer
  port->touches_seen = touches;
  size_t passed = 0;  // bytes met on the line that were not this request's answer
  for (size_t round = 0; round < kDrainRounds && !in_step; ++round) {
    size_t n = std::min<size_t>(reg.bytes_available_current(), kDrainChunk);
    if (n == 0) break;
    size_t got;
    read_into(reg, scratch, n, got);
    note_late_answers(scratch, got);
    passed += got;
  }

  if (!reg.write_current(frame, frame_length)) return kExWriteFailed;
  // One clock read serves the caller, the wait for the answer's start and the first read.
  const auto sent = std::chrono::steady_clock::now();
  if (sent_at) *sent_at = sent;
  port->next_read_counts_from(sent);
  const answer_shape shape = answer_shape_of(frame, frame_length);

  const size_t total = std::min(length, kScratch);
  // Only the bytes the reads report are ever looked at in scratch, so it is not cleared.
  std::memset(answer, 0, std::min(total, kAnswerCapacity));
  const size_t half = total / 2;
  size_t have = 0;
  bool last_read_ok = true;

  if (double_answer && half > 5) {
    size_t got;
    last_read_ok = read_answer_start(reg, scratch, kScratch, 5, got, shape, true, 0, &passed, sent);
    if (!last_read_ok || got < 5) {
      length = got;
      return kExNoAnswer;
    }
    have = 5;
    if (scratch[1] & 0x80) {  // the relaying unit itself answered with an exception
      length = 5;
      std::memcpy(answer, scratch, 5);
      return kExNoAnswer;
    }
    last_read_ok = read_rest(reg, scratch + have, half - 5, got);
    have += got;
    if (last_read_ok) {
      const size_t first_len = have;
      // The relayed unit's frame can come behind stream packets, like the first.
      last_read_ok =
          port->is_serial()
              ? read_answer_start(reg, scratch + have, kScratch - have, 5, got, shape, false, 0, &passed)
              : read_into(reg, scratch + have, 5, got);
      // Fewer than 5 bytes or an exception frame: only the modem's confirmation counts,
      // and the checks report the missing second frame.
      if (last_read_ok && got == 5 && !(scratch[first_len + 1] & 0x80)) {
        have += 5;
        size_t rest = count_from_header ? scratch[first_len + 2] : half - 5;
        rest = std::min(rest, kScratch - have);
        last_read_ok = read_rest(reg, scratch + have, rest, got);
        have += got;
      }
    }
  } else {
    // A device that says no answers in 5 bytes: waiting for the expected length would
    // only wait out the time-out.
    size_t got;
    if (port->is_serial()) {
      const size_t head = std::min<size_t>(total, 5);
      last_read_ok = read_answer_start(reg, scratch, kScratch, head, got, shape, true, total, &passed, sent);
      have = got;
      if (last_read_ok && is_complete_exception(scratch, have)) {
        // What came behind the exception is another answer's, as the next drain would
        // count it.
        note_late_answers(scratch + 5, have - 5);
        passed += have - 5;
        have = 5;
      } else if (last_read_ok && have < total) {
        last_read_ok = read_rest(reg, scratch + have, total - have, got);
        have += got;
      }
    } else {
      // A datagram carries one whole answer, matched to its request by the link itself.
      last_read_ok = read_into(reg, scratch, total, got, is_complete_exception);
      have = got;
    }
  }

  length = have;
  if (have > 0 && have < kAnswerCapacity) std::memcpy(answer, scratch, have);
  const bool answered = last_read_ok && have > 0;
  // The answer's checks may still find it wrong: the transaction then starts the count again.
  if (answered && passed == 0 && have == total)
    port->exchanges_in_step = std::min(steps_before, kStepsBeforeNoCount) + 1;
  return answered ? kExOk : kExNoAnswer;
}

namespace {

// Copies the data bytes of the frame at the start of answer into dst (256 bytes).
void keep_data_bytes(const request_template& t, const uint8_t* answer, size_t available,
                     uint8_t* dst) {
  auto copy = [&](size_t from, size_t k) {
    if (from >= available) return;
    k = std::min({k, available - from, size_t(256)});
    std::memcpy(dst, answer + from, k);
  };
  switch (t.kind) {
    case request_kind::read:
    case request_kind::raw_read:
      if (available > 2) copy(3, answer[2]);
      break;
    case request_kind::read_with_data:
      if (available > 4) copy(5, answer[4]);
      break;
    case request_kind::raw_write:
      copy(2, 4);
      break;
    case request_kind::write:
      break;
  }
}

// The checks of one frame; true when it passes.
bool check_frame(const request_template& t, const uint8_t* answer, const answer_check& c,
                 int part, transaction_outcome& out) {
  if (!c.crc_good && !transport_state::instance().accept_bad_crc) {
    out.code = kTxCrc;
    out.detail = part;
    return false;
  }
  if (c.exception) {
    out.code = kTxException;
    out.detail = c.exception_code;
    return false;
  }
  const bool read_like = t.kind == request_kind::read || t.kind == request_kind::raw_read;
  if (read_like && t.answer_data_length != 0 && !t.any_count && answer[2] != t.answer_data_length) {
    out.code = kTxByteCount;
    out.detail = part;
    return false;
  }
  if (t.kind == request_kind::read_with_data && t.answer_data_length != 0 &&
      answer[4] != t.answer_data_length) {
    out.code = kTxByteCount;
    out.detail = part;
    return false;
  }
  return true;
}

// `start` is when the exchange began (none when it never was timed): its duration is read
// only for an open log.
void traffic_step(tcomm_port_items& reg, uint8_t address, const request_template& t,
                  const transaction_outcome& out, std::chrono::steady_clock::time_point start,
                  size_t first_used, size_t second_len, size_t received, const uint8_t* answer) {
  auto& st = transport_state::instance();
  auto& hooks = transaction_hooks::instance();
  // Only a UDP link can have refused the request: on a serial port the hook is not asked.
  const tcomm_port_item* port = reg.current_port.load();
  const bool maybe_refused = !port || !port->is_serial();
  if (maybe_refused && hooks.udp_link_down_refused && hooks.udp_link_down_refused()) return;
  st.rq_total += 1;
  if (out.code != 0 && t.reg != protocol::kRegSleep) st.rq_failed += 1;
  auto& log = traffic_log::instance();
  // The lines are built only for an open log, on the stack.
  if (!log.is_open()) return;
  const double duration_ms =
      start == std::chrono::steady_clock::time_point{}
          ? 0.0
          : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  char line[256];
  int n = std::snprintf(line, sizeof(line), "adr:%u; op:0x%04X; mode: %u; type: %s; dt=%.1f",
                        unsigned(address), unsigned(t.reg), unsigned(t.byte4),
                        request_kind_name(t.kind), duration_ms);
  n = std::clamp(n, 0, int(sizeof(line)) - 1);
  if (out.code != 0) {
    n += std::snprintf(line + n, sizeof(line) - size_t(n), "; res: %d; err: %d; size= %zu,%zu,%zu",
                       out.code, out.detail, first_used, second_len, received);
  } else {
    n += std::snprintf(line + n, sizeof(line) - size_t(n), "; OK  ");
  }
  log.write_cond(std::string_view(line, std::min(size_t(n), sizeof(line) - 1)));

  static const char hex[] = "0123456789ABCDEF";
  constexpr size_t kShownBytes = 256;
  char frame[8 + 3 * kShownBytes];
  std::memcpy(frame, "  frame:", 8);
  size_t at = 8;
  const size_t shown = std::min(received, kShownBytes);
  for (size_t i = 0; i < shown; ++i) {
    const uint8_t b = i < kAnswerCapacity ? answer[i] : 0;
    frame[at++] = hex[b >> 4];
    frame[at++] = hex[b & 0xF];
    frame[at++] = ' ';
  }
  log.write_cond(std::string_view(frame, at));
}

// Whether the unit on the port answers its own requests. Bytes that began this request's
// answer end a silence, whoever sent them; a request to the unit itself that went out and
// got nothing back starts one. A request refused without being sent (a down UDP link)
// neither starts nor ends one, nor does a relayed request left unanswered: the device
// behind the unit may be the silent one.
void note_answer_or_silence(tcomm_port_item* port, uint8_t address, int32_t ex, size_t received,
                            std::chrono::steady_clock::time_point sent) {
  if (!port || (ex != kExOk && ex != kExNoAnswer)) return;  // nothing was sent
  if (received > 0) {
    port->answers_seen.fetch_add(1);
    // Usually 0 already: a look costs less than a locked store on every answer.
    if (port->unanswered_since_ns.load() != 0) port->unanswered_since_ns.store(0);
    return;
  }
  if (ex != kExNoAnswer || address != protocol::kAddressOnPort) return;
  int64_t none = 0;
  const int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch()).count();
  port->unanswered_since_ns.compare_exchange_strong(none, at > 0 ? at : 1);
}

transaction_outcome run_transaction(uint8_t address, const request_template& t) {
  auto& st = transport_state::instance();
  auto& bufs = request_buffers::instance();
  auto& reg = port_registry();
  transaction_outcome out;

  uint8_t frame[kFrameBufferSize];
  build_request_frame(address, t, bufs.request.data(), st.relay_mode, frame);

  const size_t single = t.answer_frame_length ? t.answer_frame_length : 255;
  size_t expected = single;
  tcomm_port_item* port = reg.current_port.load();
  const bool relayed_double =
      t.answer_frame_length != 0 && port && port->is_serial() && address != protocol::kAddressOnPort &&
      (t.byte4 == 1 || t.write_code == 0 || t.double_answer || t.kind == request_kind::raw_read ||
       t.kind == request_kind::raw_write);
  if (relayed_double) expected = 2 * single;

  uint8_t answer[kAnswerCapacity] = {};
  size_t received = expected;
  // The log's duration includes the drain before the request; without a log the time the
  // request went out, read by the exchange, is all that is needed.
  using steady = std::chrono::steady_clock;
  steady::time_point start = traffic_log::instance().is_open() ? steady::now() : steady::time_point{};
  steady::time_point sent{};
  int32_t ex = port_exchange(frame, t.request_frame_length, answer, received, relayed_double,
                             t.kind == request_kind::read, &sent);
  note_answer_or_silence(port, address, ex, received, sent);
  if (start == steady::time_point{}) start = sent;

  size_t first_used = 0, second_len = 0;
  const size_t available = std::min(received, kAnswerCapacity);
  if (ex != kExOk) {
    out.code = kTxPort;
    out.detail = ex;
  } else {
    keep_data_bytes(t, answer, available, bufs.answer.data());
    keep_data_bytes(t, answer, available, bufs.first_answer.data());
    answer_check c = check_answer_crc(answer, available, single);
    first_used = c.used_length;
    bool good = check_frame(t, answer, c, 0, out);
    if (good && relayed_double) {
      if (first_used < received && first_used < available) {
        const uint8_t* second = answer + first_used;
        const size_t remaining = available - first_used;
        if (remaining > 1 && second[1] == protocol::kFnRelayedWriteRefused && t.write_code) {
          out.code = kTxRelayRefused;
          good = false;
        } else {
          std::memmove(answer, second, remaining);
          std::memset(answer + remaining, 0, kAnswerCapacity - remaining);
          keep_data_bytes(t, answer, remaining, bufs.answer.data());
          answer_check c2 = check_answer_crc(answer, remaining, remaining);
          second_len = c2.used_length;
          good = check_frame(t, answer, c2, 1, out);
          if (good && answer[0] != address) {
            out.code = kTxWrongAddress;
            good = false;
          }
        }
      } else {
        out.code = kTxNoSecondFrame;
        good = false;
      }
    }
    if (good) {
      out.ok = 1;
      if (t.kind == request_kind::write) st.reserved_answer = uint16_t(answer[4] | (answer[5] << 8));
    }
  }
  // A wrong answer may be another request's: the drain counts again before the next one.
  if (!out.ok && port) port->exchanges_in_step = 0;
  traffic_step(reg, address, t, out, start, first_used, second_len, received, answer);
  return out;
}

version_prefix_slot* prefix_slot_for(const tcomm_port_item* port) {
  if (!port) return nullptr;
  auto& slots = transport_state::instance().version_prefix;
  for (auto& s : slots)
    if (s.port == port) return &s;
  for (auto& s : slots)
    if (!s.port) {
      s.port = port;
      s.count = 0;
      return &s;
    }
  return nullptr;
}

bool is_version_read(uint16_t reg) {
  return reg == protocol::kRegShortVersion || reg == protocol::kRegVersion;
}

}  // namespace

transaction_outcome device_transaction(uint8_t address, const request_template& t) {
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  auto& reg = port_registry();
  auto& st = transport_state::instance();
  auto& hooks = transaction_hooks::instance();

  if (address == protocol::kAddressOnPort) {
    if (version_prefix_slot* slot = prefix_slot_for(reg.current_port.load())) {
      if (is_version_read(t.reg)) {
        if (slot->count >= 3) {
          // Some units need a nudge between long runs of version reads.
          request_template prefix = t;
          prefix.reg = protocol::kRegVersionPrefix;
          prefix.byte4 = 0;
          (void)run_transaction(address, prefix);
          slot->count = 0;
        }
        slot->count += 1;
      } else {
        slot->count = 0;
      }
    }
  }

  transaction_outcome out = run_transaction(address, t);
  if (hooks.apply_pending_hold) hooks.apply_pending_hold();

  if (address == protocol::kAddressOnPort &&
      !(hooks.single_exchange_pending && hooks.single_exchange_pending())) {
    if (is_version_read(t.reg) || out.code == kTxPort) {
      if (++st.port_failures > 5) {
        if (hooks.reconnect_main_port) hooks.reconnect_main_port();
        st.port_failures = 0;
      }
    } else {
      if (auto* p = reg.current_port.load()) p->set_restart_hold(now_days() + 10000.0 / kMsPerDay);
      st.port_failures = 0;
    }
  }
  return out;
}

}  // namespace tessaro
