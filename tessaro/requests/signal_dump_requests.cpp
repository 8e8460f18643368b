// Ultrasound signal dumps: a capture is read page by page from a block of registers
// whose page number sits in bits 4 to 7 of the register number. Every page ends with
// an extra byte and the capture's sequence byte; pages whose sequence bytes disagree
// come from different captures.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/device_request_support.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "tessaro/requests/signal_dump_requests.h"
#include "tessaro/transport/transport_state.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;

// Fetches captured signals into the caller's sample array and data record, sends a transmit
// waveform as numbered blocks, and reads one oscilloscope record. Three of the dumps run through
// read_in_rounds, which asks for the pages in order and hands each answer to a decoder before the
// next request reuses the shared answer buffer. The self-receive dump has its own loop, which
// keeps the pages it already holds instead of starting over. A sequence_check gathers the sequence
// bytes on the way and is applied to the record at the end. Exports set ok to 0 first, and a
// failed dump can leave the array and record partly filled.
constexpr uint16_t kStartPage = 0xF0;
constexpr uint8_t kSlotOffset = 5;
constexpr int32_t kNoInformation = 100500;
constexpr size_t kShortPage = 32;   // samples of a receive or auto-gain page
constexpr size_t kLongPage = 128;   // samples of a self-receive or listener page
constexpr size_t kSamplePages = 8;
constexpr uint32_t kRoundPauseMs = 10;
constexpr size_t kTxBlock = 16;
constexpr uint16_t kTxMaxSamples = 4080;  // the block index is one byte

// The page is OR-ed in, so bits 4 to 7 of the base must be 0 or page numbers would merge with it:
// base 0x0005 and page 3 give 0x0035. Dumps use pages 0 to 9 at most, which keeps them apart from
// page 15, the one kStartPage selects.
uint16_t page_register(uint16_t base, size_t page) { return uint16_t(base | (page << 4)); }

void pause_between_rounds() { std::this_thread::sleep_for(std::chrono::milliseconds(kRoundPauseMs)); }

// The sequence bytes of the pages read so far.
class sequence_check {
 public:
  // Comparing with the previous byte alone is enough: for 5, 7, 5 the second page clears
  // consistent_, and later matches cannot set it again. The first page has nothing to compare
  // with, hence seen_.
  void note(uint8_t sequence) {
    if (seen_ && sequence != last_) consistent_ = false;
    last_ = sequence;
    seen_ = true;
  }
  void restart() { *this = sequence_check(); }
  // The record's offset 0: the last sequence byte, or 255 when the pages disagreed.
  void apply(ultrasound_rcv_data* d) const {
    // With no page read, the record keeps the sequence it had. The value 255 cannot be mistaken
    // for a real one, because callers pass in at most 0x6F.
    if (seen_) d->sequence = consistent_ ? last_ : 255;
  }

 private:
  bool seen_ = false;
  bool consistent_ = true;
  uint8_t last_ = 0;
};

// The fields a dump clears before it reads anything.
void clear_information(ultrasound_rcv_data* d) {
  d->info0 = 0;
  d->info4 = 0;
  d->info12 = 0;
  d->info8 = 0;
  d->info20 = 0;
  d->info21 = 0;
  d->info18 = kNoInformation;
}

void clear_second_page(ultrasound_rcv_data* d) {
  d->g1_p2_w0 = 0, d->g1_p2_b2 = 0, d->g1_p2_w3 = 0, d->g1_p2_b5 = 0;
  d->g2_p2_w6 = 0, d->g2_p2_b8 = 0, d->g2_p2_w9 = 0, d->g2_p2_b11 = 0;
  d->g3_p2_w12 = 0, d->g3_p2_b14 = 0, d->g3_p2_w15 = 0, d->g3_p2_b17 = 0;
}

// The information page begins with the signal header.
void decode_information(ultrasound_rcv_data* d, bool with_windows) {
  const auto& answer = request_buffers::instance().answer;
  decode_signal_header(answer.data(), answer.size(), d, with_windows);
}

// These 20 bytes overlap the signal header: the same answer is decoded twice, in two layouts, when
// the extended option is on.
void decode_extended(ultrasound_rcv_data* d) {
  d->ext_long[0] = answer_u32(0);
  d->ext_long[1] = answer_u32(4);
  for (size_t i = 0; i < 6; ++i) d->ext_words[i] = answer_i16(8 + 2 * i);
}

void decode_second_page(ultrasound_rcv_data* d) {
  d->g1_p2_w0 = answer_u16(0), d->g1_p2_b2 = answer_u8(2), d->g1_p2_w3 = answer_u16(3), d->g1_p2_b5 = answer_u8(5);
  d->g2_p2_w6 = answer_u16(6), d->g2_p2_b8 = answer_u8(8), d->g2_p2_w9 = answer_u16(9), d->g2_p2_b11 = answer_u8(11);
  d->g3_p2_w12 = answer_u16(12), d->g3_p2_b14 = answer_u8(14), d->g3_p2_w15 = answer_u16(15),
  d->g3_p2_b17 = answer_u8(17);
}

// The caller's sample array.
struct sample_array {
  uint8_t* data;
  size_t capacity;
  // The page just read goes to page * size; nothing past the array is written.
  void take_page(size_t page, size_t size) const {
    // Short page 3 lands at offset 96 and long page 3 at 384, so a full dump of eight pages is 256
    // or 1024 samples.
    copy_into_array(data, capacity, page * size, request_buffers::instance().answer.data(), size);
  }
};

// One page of a self-receive or listener dump: 128 samples, extra byte, sequence byte.
void take_long_page(size_t page, const sample_array& samples, ultrasound_rcv_data* d, sequence_check& seq) {
  samples.take_page(page, kLongPage);
  const uint8_t extra = answer_u8(kLongPage);
  // Pages 0 and 1 each replace one half of extra_word and keep the other: 0x34 from page 0 and
  // 0x12 from page 1 make 0x1234. The order in which they arrive does not matter, and a half whose
  // page is never read keeps the caller's value.
  if (page == 0) d->extra_word = uint16_t((d->extra_word & 0xFF00) | extra);
  if (page == 1) d->extra_word = uint16_t((d->extra_word & 0x00FF) | extra << 8);
  if (page == 2) d->page2_extra = extra;
  if (page == 3) d->page3_extra = extra;
  seq.note(receiver_slot_to_code(answer_u8(kLongPage + 1) & 0x0F));
}

// Reads pages 0 to pages - 1 of a capture, up to `rounds` times 10 ms apart. A round
// begins with start_round (false: the round failed) and ends at its first failed page;
// a complete round ends the reading. take_page decodes the page in the answer buffer.
template <typename Start, typename Take>
bool read_in_rounds(uint8_t address, request_template t, uint16_t base, size_t pages, int rounds,
                    sequence_check& seq, Start start_round, Take take_page) {
  for (int round = 0; round < rounds; ++round) {
    if (round) pause_between_rounds();
    // Another round may meet a newer capture with a different sequence byte, so the bytes of the
    // abandoned round must not count against it.
    seq.restart();
    // A failed start uses up a round, and the pause still comes before the next one.
    if (!start_round()) continue;
    size_t page = 0;
    for (; page < pages; ++page) {
      t.reg = page_register(base, page);
      if (!ok_of(run_tries(address, t, 1, 0))) break;
      take_page(page);
    }
    // If page 4 of 9 fails, page stops at 4 and the next round begins again at page 0, overwriting
    // the samples already stored.
    if (page == pages) return true;
  }
  return false;
}

// The self-receive and listener template: 130 bytes, relayed with the modem's
// confirmation unless the device is the unit on the port.
request_template long_page_template(uint8_t address) {
  return request_template::read(0, uint8_t(kLongPage + 2), address == kAddressOnPort ? 2 : 1);
}

}  // namespace

// The two conversions undo each other for codes 0 to 8: code 4 goes to slot 8 and back, code 5 to
// slot 4 and back. Code 4 must be tested before the range up to 8, or it would become slot 3 and
// clash with code 3.
uint8_t receiver_code_to_slot(uint8_t code) {
  if (code <= 3) return code;
  if (code == 4) return 8;
  if (code <= 8) return uint8_t(code - 1);
  return 9;
}

uint8_t receiver_slot_to_code(uint8_t slot) {
  if (slot <= 3) return slot;
  if (slot <= 7) return uint8_t(slot + 1);
  if (slot == 8) return 4;
  return 9;
}

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

void mb_read_ultrasound_rcv_data(uint8_t address, const ultrasound_rcv_request* request, uint8_t* samples,
                                 int32_t highest, ultrasound_rcv_data* data, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!request || !data) return;
  const ultrasound_rcv_request rq = *request;
  uint16_t base = kRegReceiveBase;
  size_t pages = kSamplePages;
  uint8_t channel = rq.channel;
  data->two_info_pages = 0;
  // The mode picks the register block and the page count. Eight pages carry samples only, the
  // ninth adds the information page, a tenth the second information page, and mode 4 reads a
  // single page of 32 samples. Any other mode keeps the plain receive block with the caller's
  // channel.
  switch (rq.mode) {
    case 0:
      channel = 0;
      break;
    case 1:
    case 2:
      base = kRegInfoBase;
      pages = 9;
      if (rq.options & 1) {
        pages = 10;
        data->two_info_pages = 1;
      }
      break;
    case 3:
      // Slots run from 0 to 9, so 5 to 14 is added to the base, which is less than the 16 that
      // separates two pages.
      base = uint16_t(kRegReceiverBase + receiver_code_to_slot(rq.receiver) + kSlotOffset);
      pages = 9;
      break;
    case 4:
      base = uint16_t(kRegRegisterDumpBase + rq.receiver);
      pages = 1;
      break;
    default:
      break;
  }
  clear_information(data);
  data->page5_flag = 0;
  clear_second_page(data);

  const sample_array out_samples{samples, array_capacity(highest)};
  const bool extended = rq.options & 2;
  // Start and page requests are separate copies of the same table entry, because byte5 means flags
  // in one and the channel in the other. Flag a together with the extended option gives 1 | 4 = 5.
  request_template start = placeholder_entry(placeholder_read::signal_dump);
  start.reg = uint16_t(base | kStartPage);
  start.byte5 = uint8_t((rq.start_flag_a ? 1 : 0) | (rq.start_flag_b ? 2 : 0) | (extended ? 4 : 0));
  request_template page_read = placeholder_entry(placeholder_read::signal_dump);
  page_read.byte5 = channel;

  sequence_check seq;
  bool have_info = false;
  uint8_t value_low = 0, value_high = 0, info31 = 0;
  auto start_capture = [&] {
    have_info = false;
    // Without an armed capture the pages would hold an older one.
    return ok_of(run_tries(address, start, 1, 0)) == 1;
  };
  auto take_page = [&](size_t page) {
    const uint8_t extra = answer_u8(kShortPage);
    const uint8_t sequence = answer_u8(kShortPage + 1);
    // The mask 0x6F drops bits 4 and 7, so 0x95 counts as 0x05. In mode 3 the low four bits are a
    // slot number, turned back into the receiver code the caller knows.
    seq.note(rq.mode == 3 ? receiver_slot_to_code(sequence & 0x0F) : uint8_t(sequence & 0x6F));
    if (page < kSamplePages) {
      out_samples.take_page(page, kShortPage);
      if (page == 0) value_low = extra;
      if (page == 1) value_high = extra;
      if (page == 2) data->page2_extra = extra;
      if (page == 3) data->page3_extra = extra;
      if (page == 5) data->page5_flag = bit(extra, 0);
    } else if (page == kSamplePages) {
      decode_information(data, true);
      if (extended) decode_extended(data);
      info31 = answer_u8(31);
      have_info = true;
    } else {
      decode_second_page(data);
    }
  };
  const bool complete = read_in_rounds(address, page_read, base, pages, 6, seq, start_capture, take_page);
  // Only completeness decides ok. Pages from different captures still give 1, so a caller has to
  // look for sequence 255 as well.
  finish_export(ok, complete ? 1 : 0);
  seq.apply(data);
  if (complete) {
    // The two halves come from pages 0 and 1, so they are joined only after a complete round. The
    // cast to int16_t gives the sign: high 0xFF and low 0x38 make 0xFF38, which is -200 and yields
    // -0.2.
    data->value = float(int16_t(uint16_t(value_high << 8 | value_low))) / 1000.0f;
    if (have_info) data->info31 = info31;
  }
}

void mb_read_ultrasound_selfrcv_data(uint8_t address, uint8_t* samples, int32_t highest, ultrasound_rcv_data* data,
                                     uint8_t* ok, uint8_t receiver_code, uint8_t start_flag, uint8_t mode_bits,
                                     uint8_t accept_bad_crc) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!data) return;
  request_template t = long_page_template(address);
  const uint16_t base = uint16_t(kRegSelfReceiveBase + receiver_code_to_slot(receiver_code) + kSlotOffset);
  // Bit 7 belongs to the start flag, so the mode is cut to seven bits: mode 3 with the flag set is
  // sent as 0x83.
  t.byte5 = uint8_t((mode_bits & 0x7F) | (start_flag ? 0x80 : 0));
  clear_information(data);
  select_slow_answer_profile();

  const sample_array out_samples{samples, array_capacity(highest)};
  auto& transport = transport_state::instance();
  // Pages stay valid across rounds here, so the check is not restarted and covers pages read in
  // different rounds.
  sequence_check seq;
  bool done[kSamplePages] = {};
  size_t done_count = 0;
  bool first_transaction = true;
  bool capture_missing = false;
  for (int round = 0; round < 3 && done_count < kSamplePages && !capture_missing; ++round) {
    if (round) pause_between_rounds();
    for (size_t page = 0; page < kSamplePages; ++page) {
      // Only missing pages are asked for again: if page 5 alone failed, the next round consists of
      // page 5.
      if (done[page]) continue;
      t.reg = page_register(base, page);
      transport.accept_bad_crc = accept_bad_crc != 0;
      const transaction_outcome out = run_tries(address, t, 1, 0);
      // The flag lives in the shared transport state, so it is cleared right after the
      // transaction; otherwise later requests would accept bad checksums too.
      transport.accept_bad_crc = false;
      if (first_transaction) {
        com_timeouts_std();  // the capture is made; the other pages answer at once
        first_transaction = false;
      }
      if (!ok_of(out)) {
        // Page 0 is asked for only once, since its failure ends both loops. A failure of any later
        // page merely leaves it for the next round.
        if (page == 0) {  // no capture was made
          capture_missing = true;
          break;
        }
        continue;
      }
      done[page] = true;
      ++done_count;
      take_long_page(page, out_samples, data, seq);
    }
  }
  com_timeouts_std();
  const bool complete = done_count == kSamplePages;
  finish_export(ok, complete ? 1 : 0);
  seq.apply(data);
  if (complete) data->value = 0;
}

void mb_read_ultrasound_listener_data(uint8_t address, uint8_t* samples, int32_t highest, ultrasound_rcv_data* data,
                                      uint8_t* ok, uint8_t byte5) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!data) return;
  request_template t = long_page_template(address);
  t.byte5 = byte5;
  clear_information(data);
  select_slow_answer_profile();

  const sample_array out_samples{samples, array_capacity(highest)};
  sequence_check seq;
  // No start request is sent, so the start step just returns true. The slow timeouts stay in force
  // for all pages and rounds, and are put back once the reading is over.
  const bool complete = read_in_rounds(
      address, t, kRegListenerBase, kSamplePages, 6, seq, [] { return true; },
      [&](size_t page) { take_long_page(page, out_samples, data, seq); });
  com_timeouts_std();
  finish_export(ok, complete ? 1 : 0);
  seq.apply(data);
  if (complete) data->value = 0;
}

void mb_read_ultrasound_autogain_rcv_data(uint8_t address, uint8_t peer, uint16_t parameter, uint8_t* samples,
                                          int32_t highest, ultrasound_rcv_data* data, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  // A device cannot be its own peer, so equal addresses return with ok still 0.
  if (!data || address == peer) return;
  // The unit on the port starts the test between the two devices.
  const request_template& start = write_entry(kRegAutoGain);
  uint8_t* d = begin_write(start);
  // Peer 7, parameter 0x0102 and address 9 go out as 07 02 01 09.
  d[0] = peer;
  store_le<uint16_t>(d + 1, parameter);
  d[3] = address;
  if (!ok_of(run_tries(kAddressOnPort, start, 3, kRoundPauseMs))) {
    finish_export(ok, 0);
    return;
  }
  // Clearing waits until the test has started, so a failed start leaves the caller's record as it
  // was. Later rounds reread the pages without starting the test again.
  clear_information(data);

  const sample_array out_samples{samples, array_capacity(highest)};
  sequence_check seq;
  auto take_page = [&](size_t page) {
    seq.note(answer_u8(kShortPage + 1) & 0x6F);
    if (page < kSamplePages) {
      out_samples.take_page(page, kShortPage);
      if (page == 2) data->page2_extra = answer_u8(kShortPage);
    } else {
      decode_information(data, false);
      data->info30 = answer_u16(30);
    }
  };
  const bool complete = read_in_rounds(address, placeholder_entry(placeholder_read::auto_gain_dump), kRegAutoGain,
                                       kSamplePages + 1, 6, seq, [] { return true; }, take_page);
  finish_export(ok, complete ? 1 : 0);
  seq.apply(data);
}

void mb_write_ultrasound_tx_dump(uint8_t address, uint16_t count, const int16_t* samples, int32_t highest,
                                 uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (count == 0 || count > kTxMaxSamples) {  // beyond what the block index can number
    finish_export(ok, 0);
    return;
  }
  const size_t given = samples ? std::min<size_t>(count, array_capacity(highest)) : 0;
  const request_template& t = write_entry(kRegTxDump);
  // Rounds up: 17 samples need 2 blocks, and 4080 need 255, numbered 0 to 254. As count is not 0
  // here, at least one block is sent and out holds a real outcome.
  const size_t blocks = (size_t(count) + kTxBlock - 1) / kTxBlock;
  transaction_outcome out;
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t* d = begin_write(t);
    store_le<uint16_t>(d, count);
    d[2] = uint8_t(b);
    for (size_t i = 0; i < kTxBlock; ++i) {
      const size_t k = b * kTxBlock + i;
      // With count 20 and only 10 samples given, two blocks go out and samples 10 to 31 are 0. A
      // null array makes given 0, so the whole waveform is silence.
      const uint16_t v = k < given ? uint16_t(samples[k]) : 0;  // past the waveform: silence
      store_le<uint16_t>(d + 8 + 2 * i, v);
    }
    out = run_tries(address, t, 1, 0);
    if (!ok_of(out)) break;
  }
  finish_export(ok, ok_of(out));
}

void mb_read_rovik_usb_oscill(uint8_t address, rovik_usb_oscill* r, float* value, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  // The record is filled from the answer buffer whatever the outcome, so its contents count only
  // when ok says so.
  run_export(address, read_entry(kRegOscilloscope), 1, 0, ok);
  std::memcpy(r->samples, request_buffers::instance().answer.data(), sizeof(r->samples));
  r->byte220 = answer_u8(220);
  r->byte223 = answer_u8(223);
  r->word224 = answer_i16(224);
  r->word226 = answer_i16(226);
  r->word229 = answer_i16(229);
  r->byte231 = answer_u8(231);
  r->byte228 = answer_u8(228);
  if (value) *value = float(answer_i16(221)) / 1000.0f;
}

}  // extern "C"
