// Radio settings: the radio chip's register block, the item-list write that can change
// a subset of the items, the chip address and the frequency scan of a modem.
#include <cstring>

#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/device_request_support.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/bytes.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

using namespace protocol;

constexpr size_t kRadioBlockLength = 48;
constexpr size_t kRadioCopyLength = 64;

// Appends one item: its id, then `width` bytes of the value, low byte first.
class item_list {
 public:
  explicit item_list(uint8_t* out) : out_(out) {}
  void add(uint8_t id, uint32_t value, size_t width) {
    out_[n_++] = id;
    for (size_t i = 0; i < width; ++i) out_[n_++] = uint8_t(value >> (8 * i));
  }
  uint8_t length() const { return uint8_t(n_); }

 private:
  uint8_t* out_;
  size_t n_ = 0;
};

// Writes the record's items: all of them, or only the chip address (item 0) and item 16.
// Items whose flags say so stay out of the list, and item 16 goes only when set. The
// write is a copy of the items write template sized to the list, byte 5 selecting the
// radio block.
void write_radio_items(uint8_t address, const radio_parameters_regs* r, bool address_only, uint8_t* ok) {
  set_ok(ok, 0);
  if (!r) return;
  select_slow_answer_profile();
  item_list items(request_buffers::instance().request.data());
  items.add(0, r->item0_address, 1);
  if (!address_only) {
    if (!r->omit_item1) items.add(1, r->item1, 2);
    items.add(2, r->item2, 1);
    items.add(3, r->item3, 1);
    if (r->send_item4) items.add(4, r->item4, 1);
    items.add(5, r->item5, 1);
    items.add(6, r->item6, 1);
    items.add(7, r->item7, 3);
    items.add(8, r->item8, 2);
    items.add(9, r->item9, 1);
    items.add(10, r->item10, 1);
    if (r->item11_present) items.add(11, r->item11, 1);
    items.add(12, r->item12, 1);
    items.add(13, r->item13, 1);
    items.add(14, r->item14, 1);
    items.add(15, r->item15, 1);
  }
  if (r->item16 != 0) items.add(16, r->item16, 3);
  request_template t = write_entry(kRegRadioItems);
  t.byte4 = 1;
  t.write_length = items.length();
  t.request_frame_length = uint8_t(items.length() + 9);
  t.byte5 = r->block;
  const transaction_outcome out = run_tries(address, t, 4, 0);
  com_timeouts_std();  // before a port chosen for one exchange hands back
  finish_export(ok, ok_of(out));
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::protocol;

extern "C" {

void mb_read_radio_parameters_regs(uint8_t address, uint8_t* buffer, int32_t highest, uint8_t* ok, uint8_t block) {
  const export_scope whole_export;
  set_ok(ok, 0);
  request_template t = read_entry(kRegRadioBlock);
  t.byte4 = 1;
  t.byte5 = block;
  run_export(address, t, 2, 0, ok);
  uint8_t copy[kRadioCopyLength] = {};  // the 16 bytes after the block carry nothing
  std::memcpy(copy, request_buffers::instance().answer.data(), kRadioBlockLength);
  copy_into_array(buffer, array_capacity(highest), 0, copy, sizeof(copy));
}

void mb_write_radio_parameters_regs(uint8_t address, const radio_parameters_regs* r, uint8_t* ok) {
  const export_scope whole_export;
  write_radio_items(address, r, false, ok);
}

void mb_write_radio_address_only(uint8_t address, const radio_parameters_regs* r, uint8_t* ok) {
  const export_scope whole_export;
  write_radio_items(address, r, true, ok);
}

void mb_set_cc1101_address(uint8_t address, uint8_t new_address, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  const request_template& t = write_entry(kRegChipAddress);
  uint8_t* d = begin_write(t);
  d[0] = new_address;
  run_export(address, t, 1, 0, ok);
}

void mb_write_radio_scan_freq(uint8_t address, const radio_scan_freq* r, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!r) return;
  const request_template& t = write_entry(kRegRadioScan);
  uint8_t* d = begin_write(t);
  d[0] = r->command;
  d[1] = uint8_t(r->step & 0xFF);
  store_le<uint16_t>(d + 2, r->value);
  d[4] = r->option;
  run_export(address, t, 4, 10, ok);
}

}  // extern "C"
