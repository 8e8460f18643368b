// devsim's register knowledge per unit kind: which kinds answer which registers, the
// lengths they take, item lists and waveform blocks they refuse, and captured pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/transport/frame.h"
#include "tools/devsim/sim_network.h"

using namespace devsim;

namespace {

using bytes = std::vector<uint8_t>;

// The answer to one request at address 255: the data length of a read, 0 for a
// write's answer, or minus the exception code.
int answer_of(sim_network& net, const tessaro::request_template& t, const bytes& data = {}) {
  // The frame builder gets a bare pointer, so the data is copied into a zeroed buffer; a read
  // passes zeros. The copy is unchecked, so `data` must not exceed 256 bytes.
  uint8_t buffer[256] = {};
  std::copy(data.begin(), data.end(), buffer);
  uint8_t frame[tessaro::kFrameBufferSize];
  const size_t n = tessaro::build_request_frame(255, t, buffer, false, frame);
  const auto out = net.handle(frame, n);
  // Anything but a single answer frame gives -100, a value apart from the -2 and -3 that the tests
  // expect as refusals.
  if (out.size() != 1) return -100;
  const bytes& a = out[0].bytes;
  // As in Modbus, the top bit of the function byte marks an exception and the next byte is its
  // code. In these tests 2 means a register the unit does not serve and 3 means data it does not
  // accept.
  if (a[1] & 0x80) return -int(a[2]);
  // Byte 2 holds a data length only in a read's answer, so a write's answer is reduced to 0.
  return t.kind == tessaro::request_kind::read ? int(a[2]) : 0;
}

tessaro::request_template read(uint16_t reg, uint8_t sub = 0) {
  auto t = tessaro::request_template::read(reg, 0, 1);
  t.byte5 = sub;
  return t;
}

// The template takes the length of `data` but not its content. Callers have to hand the same bytes
// to answer_of() again, or zeros from its buffer would be sent in their place.
tessaro::request_template write(uint16_t reg, const bytes& data, uint8_t sub = 0) {
  auto t = tessaro::request_template::write(reg, uint8_t(data.size()), 1);
  t.byte5 = sub;
  return t;
}

}  // namespace

TEST(device_registers, each_kind_answers_its_registers_with_their_lengths) {
  struct register_case {
    std::string what;
    uint8_t type;
    tessaro::request_template t;
    bytes data;
    int answer;
  };
  // Entries come in rising order, 0 and then 16. Cut after four bytes, the list ends inside the
  // entry that starts with 16 and is refused with -3.
  const bytes items = {0, 7, 16, 1, 2, 3};
  const register_case cases[] = {
      {"beacon: ultrasound settings of version 2", 30, read(0x0301, 0), {}, 56},
      {"modem: the UWB short form", 24, read(0x0301), {}, 32},
      {"robot: no ultrasound settings", 10, read(0x0301), {}, -2},
      {"beacon: a 56-byte settings write", 30, write(0x0301, bytes(56, 1), 2), bytes(56, 1), 0},
      {"beacon: a 32-byte settings write", 30, write(0x0301, bytes(32, 1)), bytes(32, 1), -3},
      {"modem: no movement parameters", 24, read(0x0601), {}, -2},
      {"mobile beacon: movement parameters", 23, read(0x0601), {}, 16},
      {"robot: q58 power", 10, read(0x0A01), {}, 32},
      {"beacon: no q58 power", 30, read(0x0A01), {}, -2},
      {"robot: a movement write of the wrong length", 10, write(0x0601, bytes(8, 0)), bytes(8, 0), -3},
      {"robot: the 16-byte control form", 10, read(0x1201, 1), {}, 16},
      {"robot: the 8-byte control form", 10, read(0x1201, 0), {}, 8},
      {"beacon: its control block", 30, read(0x1201, 1), {}, 16},
      {"modem: its control block", 48, read(0x1201, 1), {}, 16},
      {"beacon: a control write", 30, write(0x1201, bytes(16, 0), 1), bytes(16, 0), 0},
      {"a radio item list", 24, write(0x0101, items), items, 0},
      {"items out of order", 24, write(0x0101, {2, 1, 0, 7}), {2, 1, 0, 7}, -3},
      {"an item cut short", 24, write(0x0101, {0, 7, 16, 1}), {0, 7, 16, 1}, -3},
      {"an unknown item", 24, write(0x0101, {17, 1}), {17, 1}, -3},
      {"a waveform block past its count", 30, write(0x0320, bytes{17, 0, 2}), bytes{17, 0, 2}, -3},
      {"a dump start", 30, read(0x03F3), {}, 34},
      {"a page not captured", 30, read(0x0313), {}, -2},
      {"a self-receive page not captured", 30, read(0x2305), {}, -2},
      {"a robot parameter block", 10, read(0x1000, 9), {}, 32},
      {"debug registers take any length", 24, write(0x0801, bytes(4, 1)), bytes(4, 1), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new network for each row keeps registers written by one row out of the next.
    sim_network net;
    // The unit that answers at address 255 is given the type under test, so one simulated unit
    // plays beacon, modem and robot in turn.
    net.modem().id().type_code = c.type;
    EXPECT_EQ(answer_of(net, c.t, c.data), c.answer);
  }
}

TEST(device_registers, short_control_form_and_settings_version_change_what_a_unit_takes) {
  sim_network net;
  net.modem().id().type_code = 10;
  auto& regs = net.modem().registers();
  EXPECT_EQ(answer_of(net, write(0x1201, bytes(16, 0xAA), 1), bytes(16, 0xAA)), 0);
  // The 8-byte form overwrites the front half of the block that the 16-byte form has just filled,
  // so both forms share one stored register.
  EXPECT_EQ(answer_of(net, write(0x1201, bytes(8, 0x55), 0), bytes(8, 0x55)), 0);
  bytes expected(8, 0x55);
  expected.resize(16, 0xAA);  // the short form leaves the rest of the block
  EXPECT_EQ(net.modem().get_register(0x1201), expected);
  // With the short form set, the 16-byte form is refused in both directions, but with different
  // codes: -2 for the read and -3 for the write.
  regs.set_short_control_form(true);
  EXPECT_EQ(answer_of(net, read(0x1201, 1)), -2);
  EXPECT_EQ(answer_of(net, write(0x1201, bytes(16, 0), 1), bytes(16, 0)), -3);

  // The same unit turns into a beacon, and `regs` still refers to its registers.
  net.modem().id().type_code = 30;
  // The settings version fixes the answer's length: 46 bytes for version 1 and 32 for version 0,
  // against 56 for version 2 in the table above.
  regs.set_ultrasound_version(1);
  EXPECT_EQ(answer_of(net, read(0x0301, 7)), 46);  // the unit's own length, whatever is asked
  regs.set_ultrasound_version(0);
  EXPECT_EQ(answer_of(net, read(0x0301, 0)), 32);

  // Three bytes are stored, yet the page reads as 34, so the answer's length does not follow the
  // captured data. Once the dump is cleared the register is refused again.
  regs.set_dump_page(0x0313, {1, 2, 3});
  EXPECT_EQ(answer_of(net, read(0x0313)), 34);
  regs.clear_dump();
  EXPECT_EQ(answer_of(net, read(0x0313)), -2);
}
