// Commands that change a device's state rather than its settings: reset, sleep and
// wake, and the numbered miscellaneous commands. Each starts with its register's guard
// so that a stray write cannot trigger it.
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
#include "wire/misc_commands.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace tessaro {

namespace {

namespace proto = protocol;
using namespace codec;

constexpr uint8_t kSleepKindSlow = 1;
constexpr uint8_t kSleepKindWake = 2;
constexpr uint8_t kMiscHeader = 6;  // guard, code and its complement
constexpr uint8_t kMiscShort = 32;
constexpr uint8_t kMiscLong = 64;

// The tries of a command: a broadcast is never answered, so a try to address 0 counts
// as failed even when the frame went out. pause_ms(i) is the pause after failed try i
// (from 1). Returns the last try's outcome; *failed tells the try rule's verdict.
template <typename Pause>
transaction_outcome command_tries(uint8_t address, const request_template& t, int tries, Pause pause_ms,
                                  bool* failed) {
  transaction_outcome out;
  out.code = kTxPort;
  *failed = true;
  for (int i = 1; i <= tries; ++i) {
    out = run_tries(address, t, 1, 0);
    *failed = !ok_of(out) || address == proto::kAddressBroadcast;
    if (!*failed) break;
    if (i < tries) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(i)));
  }
  return out;
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;
using namespace tessaro::codec;

extern "C" {

void mb_force_reset(uint8_t address, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  request_template& t = write_entry(proto::kRegReset);
  t.byte4 = 1;
  begin_write(t);
  request_u32(0, proto::kResetGuard);
  bool failed = true;
  command_tries(address, t, 8, [](int) { return 10; }, &failed);
  finish_export(ok, failed ? 0 : 1);
}

void mb_force_sleep(uint8_t address, uint8_t kind, uint8_t flag, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  const uint8_t sent_kind = kind >= 1 && kind <= 3 ? kind : 0;
  request_template& t = write_entry(proto::kRegSleep);
  t.byte4 = sent_kind == kSleepKindWake ? 2 : 1;
  uint8_t* d = begin_write(t);
  request_u32(0, proto::kSleepGuard);
  d[4] = sent_kind;
  d[5] = flag;
  bool failed = true;
  // A unit sent to its slow sleep needs a while before it takes the next try.
  command_tries(address, t, 3, [&](int i) { return i == 1 && sent_kind == kSleepKindSlow ? 1000 : 50; }, &failed);
  finish_export(ok, failed ? 0 : 1);
}

void mb_write_misc_command(uint8_t address, misc_command* record, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (!record) return;
  // The record carries 201 argument bytes: a longer length would send bytes that the
  // caller never gave.
  if (record->args_length > sizeof(record->args)) return;
  const bool long_form = record->code == proto::misc::kEraseMap && record->args[0] == 1;
  request_template t = write_entry(proto::kRegMisc, long_form ? kMiscLong : kMiscShort);
  if (record->args_length && !long_form) {
    t.write_length = std::max<uint8_t>(uint8_t(record->args_length + kMiscHeader), kMiscShort);
    t.request_frame_length = uint8_t(t.write_length + 9);
  }
  uint8_t* d = begin_write(t);
  request_u32(0, proto::kMiscGuard);
  d[4] = record->code;
  d[5] = uint8_t(~record->code);
  const size_t args = std::min<size_t>(t.write_length - kMiscHeader, sizeof(record->args));
  std::memcpy(d + kMiscHeader, record->args, args);
  if (address != proto::kAddressOnPort) select_slow_answer_profile();
  bool failed = true;
  const transaction_outcome out = command_tries(
      address, t, record->code == proto::misc::kRadioScan ? 1 : 3, [](int) { return 50; }, &failed);
  com_timeouts_std();
  // The unit on the port restarts after this command: its port goes with it.
  if (record->code == proto::misc::kRadioProfile && address == proto::kAddressOnPort)
    robot_port_close_if_usb(address);
  record->reply = transport_state::instance().reserved_answer.load();
  finish_export(ok, ok_of(out));
}

}  // extern "C"
