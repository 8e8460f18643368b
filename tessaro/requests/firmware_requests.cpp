// Firmware transfer (flash address, 32-byte blocks with a sum echo, the start command),
// its variants for the embedded computer and for file images, broadcast programming,
// flash dumps and the parts of device files.
#include "tessaro/requests/firmware_requests.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "tessaro/transport/transport_state.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace codec;
using namespace protocol;


constexpr size_t kBlockLength = 32;
constexpr size_t kBlockHeader = 4;  // the flash offset before the data
constexpr uint8_t kBlockTemplateLength = 36;
constexpr uint8_t kFileBlockMax = 242;  // the frame length byte holds length + 13
constexpr uint32_t kFileImageBit = 0x80000000u;
constexpr int32_t kLongProfileStride = 0x20000;
constexpr uint16_t kCheckWordEcho = 240;  // check words above it ask for the echo check
constexpr uint32_t kEchoMismatchPause = 600;
constexpr uint32_t kBlockRetryPause = 20;
constexpr uint32_t kRelayedSuccessPause = 5;
constexpr size_t kDumpBlock = 128;
constexpr uint8_t kMultiCommandLong = 128;
constexpr uint8_t kMultiCommandShort = 48;
constexpr size_t kFileItemData = 120;
constexpr size_t kFileItemHeader = 8;  // parts, length and the five further header bytes
constexpr uint8_t kFileAnswerLength = 128;

// Library-wide values of the block writes (plain values: callers run one request at a
// time and read them between blocks).
uint16_t g_last_block_sum = 0;
int32_t g_cs_errors = 0;

void pause_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Copies count bytes of the caller's array (pointer and highest index) to dst; what lies
// past the array is sent as 0.
void copy_array(uint8_t* dst, const uint8_t* data, int32_t highest, size_t count) {
  const size_t have = data && highest >= 0 ? std::min(count, size_t(highest) + 1) : 0;
  if (have) std::memcpy(dst, data, have);
  if (count > have) std::memset(dst + have, 0, count - have);
}

// Fills a block write: the offset word, then count data bytes, and keeps their sum.
void prepare_block(const request_template& t, uint32_t offset_word, const uint8_t* data, int32_t highest,
                   size_t count) {
  uint8_t* d = begin_write(t);
  request_u32(0, offset_word);
  copy_array(d + kBlockHeader, data, highest, count);
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += d[kBlockHeader + i];
  g_last_block_sum = uint16_t(sum & 0xFF);
}

// The tries of a firmware block and the end of its export: a device that echoes another
// sum than the block's has not stored what was sent, so the try fails with its own code.
uint8_t block_tries(uint8_t address, const request_template& t, bool check_echo, uint8_t* ok) {
  transaction_outcome out;
  for (int i = 0; i < 8; ++i) {
    out = run_tries(address, t, 1, 0);
    if (check_echo && ok_of(out) &&
        (transport_state::instance().reserved_answer.load() & 0xFF) != g_last_block_sum) {
      out.ok = 0;
      out.code = kTxFirmwareSum;
      note_export_outcome(out);
      pause_ms(kEchoMismatchPause);
      ++g_cs_errors;
    }
    if (ok_of(out)) {
      if (address != kAddressOnPort) pause_ms(kRelayedSuccessPause);
      break;
    }
    pause_ms(kBlockRetryPause);
  }
  return finish_export(ok, ok_of(out));
}

void write_flash_address(uint8_t address, uint32_t start, uint8_t* ok) {
  set_ok(ok, 0);
  g_cs_errors = 0;
  const request_template& t = write_entry(kRegFlashAddress);
  begin_write(t);
  request_u32(0, start);
  run_export(address, t, 8, kBlockRetryPause, ok);
}

void start_update(uint8_t address, uint32_t guard, uint8_t* ok) {
  set_ok(ok, 0);
  const request_template& t = write_entry(kRegStart);
  begin_write(t);
  request_u32(0, guard);
  run_export(address, t, 6, kBlockRetryPause, ok);
}

void multi_command(uint8_t address, const uint8_t* data, int32_t highest, uint8_t length, int32_t* code,
                   int32_t* detail) {
  const request_template& t = write_entry(kRegMultiCommand, length);
  copy_array(begin_write(t), data, highest, length);
  const transaction_outcome out = run_tries(address, t, 3, 0);
  if (code) *code = out.code;
  if (detail) *detail = out.detail;
  finish_export(nullptr, ok_of(out));  // no ok byte: the caller reads the code and detail
}

// The template of a file item: its register is the file code + 0xF000 (16 bits) and its
// part number travels in frame bytes 4-5. A relayed file item is always confirmed twice.
request_template file_item_template(request_template t, uint8_t address, const filet_item* item) {
  t.reg = uint16_t(kRegFileBase + item->file_code);
  t.byte4 = uint8_t(item->part & 0xFF);
  t.byte5 = uint8_t(item->part >> 8);
  t.double_answer = address != kAddressOnPort ? 1 : 0;
  return t;
}

// Whether a dump range stays inside the flash that 16-bit offsets reach.
bool dump_range_fits(uint32_t offset, uint32_t length) {
  return offset < kFlashDumpSpan && length <= kFlashDumpSpan - offset;
}

// Runs block(t, done, n) over the blocks of a dump range, each with its offset in frame
// bytes 4-5, until one fails; the ok byte tells whether every block went through.
template <typename Block>
void dump_blocks(request_template& t, uint32_t offset, uint32_t length, const void* caller_bytes, uint8_t* ok,
                 Block block) {
  if (length == 0) return;
  if (!caller_bytes || !dump_range_fits(offset, length)) {
    set_ok(ok, 0);
    return;
  }
  uint8_t good = 1;
  for (uint32_t done = 0; done < length && good;) {
    const uint32_t n = std::min<uint32_t>(length - done, kDumpBlock);
    t.byte4 = uint8_t((offset + done) & 0xFF);
    t.byte5 = uint8_t(((offset + done) >> 8) & 0xFF);
    good = block(done, n);
    done += n;
  }
  finish_export(ok, good);
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;
using namespace tessaro::protocol;

extern "C" {

void flash_dump_read_request(uint8_t address, uint32_t offset, uint32_t length, uint8_t* buffer, uint8_t* ok) {
  const export_scope whole_export;
  request_template& t = read_entry(kRegFlashDump);
  dump_blocks(t, offset, length, buffer, ok, [&](uint32_t done, uint32_t n) {
    const uint8_t good = ok_of(run_tries(address, t, 3, 0));
    if (good) std::memcpy(buffer + done, request_buffers::instance().answer.data(), n);
    return good;
  });
}

void flash_dump_write_request(uint8_t address, uint32_t offset, uint32_t length, const uint8_t* data, uint8_t* ok) {
  const export_scope whole_export;
  request_template& t = write_entry(kRegFlashDump);
  dump_blocks(t, offset, length, data, ok, [&](uint32_t done, uint32_t n) {
    t.write_length = uint8_t(n + kBlockHeader);
    t.request_frame_length = uint8_t(n + 13);
    uint8_t* d = begin_write(t);
    d[0] = uint8_t(n);
    std::memcpy(d + kBlockHeader, data + done, n);
    select_slow_answer_profile();
    const uint8_t good = ok_of(run_tries(address, t, 3, 0));
    com_timeouts_std();
    return good;
  });
}

void mb_write_flash_adr(uint8_t address, uint32_t start, uint8_t* ok) { write_flash_address(address, start, ok); }

void mb_write_flash_adr_file(uint8_t address, uint32_t start, uint8_t* ok) {
  const export_scope whole_export;
  write_flash_address(address, start, ok);
}

void mb_fw_write_buf32(uint8_t address, uint16_t check, int32_t offset, const uint8_t* data, int32_t highest,
                       uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  // Erasing a new flash sector takes longer: its first block gets the long profile.
  com_timeouts_fwupd(offset % kLongProfileStride == 0 ? 1 : 0);
  const request_template& t = write_entry(kRegFirmwareBlock);
  prepare_block(t, uint32_t(offset), data, highest, kBlockLength);
  block_tries(address, t, check > kCheckWordEcho, ok);
}

void mb_fw_write_buf32_sbc(uint8_t address, int32_t offset, const uint8_t* data, int32_t highest, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  const request_template& t = write_entry(kRegFirmwareBlockSbc);
  prepare_block(t, uint32_t(offset), data, highest, kBlockLength);
  block_tries(address, t, true, ok);
}

void mb_fw_write_buf32_file(uint8_t address, uint16_t check, int32_t offset, const uint8_t* data, int32_t highest,
                            uint8_t length, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (length > kFileBlockMax) return;  // its frame length would not fit its byte
  com_timeouts_fwupd(0);
  request_template& t = write_entry(kRegFirmwareBlock);
  t = request_template::write(kRegFirmwareBlock, uint8_t(length + kBlockHeader), 1);
  prepare_block(t, uint32_t(offset) | kFileImageBit, data, highest, length);
  block_tries(address, t, true, ok);
  t = request_template::write(kRegFirmwareBlock, kBlockTemplateLength, 1);
}

void mb_start_fw_update(uint8_t address, uint8_t* ok) { start_update(address, kStartGuardMain, ok); }
void mb_start_fw_update_sbc(uint8_t address, uint8_t* ok) { start_update(address, kStartGuardSbc, ok); }
void mb_start_fw_update_file(uint8_t address, uint8_t* ok) { start_update(address, kStartGuardFile, ok); }

void mb_fw_write_buf32_multiprog(uint8_t address, const fw_buf32_multiprog* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  const request_template& t = write_entry(kRegMultiprog);
  uint8_t* d = begin_write(t);
  request_u32(0, record->offset);
  std::memcpy(d + kBlockHeader, record->data, kBlockLength);
  uint32_t sum = 0;
  for (uint8_t b : record->data) sum += b;
  d[36] = uint8_t(sum);  // the device's own check, apart from the echo sum of the main blocks
  request_u16(37, record->param1);
  request_u16(39, record->param2);
  run_export(address, t, 8, kBlockRetryPause, ok);
}

void mb_read_fw_update_multi_status(uint8_t address, fw_update_multi_status* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegMultiStatus);
  t.byte4 = 0;
  t.byte5 = 0;
  run_export(address, t, 3, kBlockRetryPause, ok);
  record->finished = answer_u32(0);
  record->device_count = answer_u16(8);
  record->entries_per_device = answer_u16(10);
  // Four 2-bit block states a byte, lowest bits first.
  for (size_t i = 0; i < sizeof(record->block_states); ++i)
    record->block_states[i] = (answer_u8(12 + i / 4) >> (2 * (i % 4))) & 0x03;
  record->update_state = answer_u8(76);
  const bool progress = bit(answer_u8(77), 0);
  for (size_t i = 0; i < sizeof(record->progress); ++i) record->progress[i] = progress ? answer_u8(78 + i) : 255;
}

void mb_read_fw_update_multi_status_self(uint8_t address, fw_update_multi_status_self* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  request_template& t = read_entry(kRegMultiStatus);
  t.byte4 = uint8_t(record->value0 & 0xFF);
  t.byte5 = uint8_t((record->value0 >> 8) & 0xFF);
  run_export(address, t, 3, kBlockRetryPause, ok);
  record->value0 = answer_u32(0);
  record->long4 = answer_u32(4);
  record->byte8 = answer_u8(8);
  for (size_t i = 0; i < sizeof(record->bytes9); ++i) record->bytes9[i] = answer_u8(9 + i);
}

void mb_write_multi_fw_command(uint8_t address, const uint8_t* data, int32_t highest, int32_t* code,
                               int32_t* detail) {
  const export_scope whole_export;
  multi_command(address, data, highest, kMultiCommandLong, code, detail);
}

void mb_write_multi_fw_command2(uint8_t address, const uint8_t* data, int32_t highest, int32_t* code,
                                int32_t* detail) {
  const export_scope whole_export;
  multi_command(address, data, highest, kMultiCommandShort, code, detail);
}

void mb_read_filet_item_ext(uint8_t address, filet_item* item, uint8_t* ok, uint8_t tries) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!item) return;
  request_template t = file_item_template(request_template::read(0, kFileAnswerLength, 0), address, item);
  t.any_count = t.double_answer;
  if (address != kAddressOnPort && tries >= 4) select_slow_answer_profile();
  const transaction_outcome out = run_tries(address, t, tries, 50);
  com_timeouts_std();  // before a port chosen for one exchange hands back
  finish_export(ok, ok_of(out));
  item->parts = answer_u16(0);
  item->length = answer_u8(2);
  std::memcpy(item->header, request_buffers::instance().answer.data() + 3, sizeof(item->header));
  std::memcpy(item->data, request_buffers::instance().answer.data() + kFileItemHeader, kFileItemData);
}

void mb_read_filet_item(uint8_t address, filet_item* item, uint8_t* ok) { mb_read_filet_item_ext(address, item, ok, 3); }

void mb_write_filet_item(uint8_t address, const filet_item* item, uint8_t write_code, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  // A part carries 120 data bytes; a longer length would send bytes from outside it.
  if (!item || item->length > kFileItemData) return;
  request_template t =
      file_item_template(request_template::write(0, uint8_t(item->length + kFileItemHeader), 0), address, item);
  t.write_code = write_code;
  uint8_t* d = begin_write(t);
  request_u16(0, item->parts);
  d[2] = item->length;
  std::memcpy(d + 3, item->header, sizeof(item->header));
  std::memcpy(d + kFileItemHeader, item->data, item->length);
  run_export(address, t, 10, 50, ok);
}

uint16_t get_fw_checksum_16(void) { return g_last_block_sum; }

int32_t get_num_cs_errors(void) { return g_cs_errors; }

}  // extern "C"
