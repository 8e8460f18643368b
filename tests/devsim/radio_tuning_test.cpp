// The modem's radio tuning in devsim: which commands move it, and a device heard only on
// one profile or one offset: silent and unlisted elsewhere, back once the modem is there.
#include <gtest/gtest.h>

#include "tessaro/transport/frame.h"
#include "tools/devsim/radio_tuning.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

using namespace devsim;

namespace {

namespace proto = tessaro::protocol;

// Data shorter than 16 bytes is padded with zeros, so the 5 bytes of a radio scan and the 13 of a
// full profile command both go out as 16. The length is cast to one byte, so data must stay within
// 255 bytes.
std::vector<output_chunk> send_write(sim_network& net, uint8_t address, uint16_t reg, std::vector<uint8_t> data) {
  uint8_t frame[tessaro::kFrameBufferSize];
  data.resize(std::max<size_t>(data.size(), 16), 0);
  const auto t = tessaro::request_template::write(reg, uint8_t(data.size()), 0);
  const size_t n = tessaro::build_request_frame(address, t, data.data(), false, frame);
  return net.handle(frame, n);
}

// A numbered command: guard, code, its complement, then the arguments.
std::vector<uint8_t> misc(uint8_t code, std::vector<uint8_t> args, bool good_complement = true) {
  std::vector<uint8_t> d(4);
  tessaro::store_le<uint32_t>(d.data(), proto::kMiscGuard);
  d.push_back(code);
  // Code 49 (0x31) is followed by 0xCE; with a spoiled complement 0x31 is simply repeated.
  d.push_back(uint8_t(good_complement ? ~code : code));
  d.insert(d.end(), args.begin(), args.end());
  return d;
}

// Whatever comes back counts as heard, an exception answer included; only an empty result means
// silence.
bool answers(sim_network& net, uint8_t address) {
  uint8_t frame[tessaro::kFrameBufferSize];
  uint8_t data[4] = {};
  const auto r = tessaro::request_template::read(0x0801, 4, 0);
  return !net.handle(frame, tessaro::build_request_frame(address, r, data, false, frame)).empty();
}

TEST(radio_tuning, a_device_is_heard_only_on_its_own_profile_or_offset) {
  sim_network net;
  net.add_device(7, identity{});
  net.add_device(8, identity{});
  radio_tuning& radio = *net.behaviour<radio_tuning>();
  radio.hide_except_offset(7, -44);
  radio.hide_except_profile(8, {1, 121});
  // No tuning command has been sent yet, so a device tied to one offset starts out silent.
  EXPECT_FALSE(answers(net, 7));
  EXPECT_TRUE(net.unreachable(8));
  EXPECT_FALSE(net.unreachable(proto::kAddressOnPort)) << "the unit on the port is always there";

  struct step {
    const char* name;
    uint16_t reg;
    std::vector<uint8_t> data;
    radio_tuning::kind now;
    bool heard7, heard8;
  };
  // The steps share one network and build on each other: a step that moves nothing must leave the
  // tuning of the step before. Going to a profile also gives up offset -44, so device 7 falls
  // silent again.
  const step steps[] = {
      {"offset -45", proto::kRegRadioScan, {7, uint8_t(int8_t(-45)), 0xC8, 0x32, 1}, radio_tuning::kind::frequency_offset,
       false, false},
      {"offset -44", proto::kRegRadioScan, {7, uint8_t(int8_t(-44)), 0xC8, 0x32, 0}, radio_tuning::kind::frequency_offset,
       true, false},
      {"a profile without the channel", proto::kRegMisc, misc(49, {0, 0, 0, 0, 1, 1, 99}),
       radio_tuning::kind::temporary_profile, false, false},
      {"a command with a spoiled complement moves nothing", proto::kRegMisc, misc(49, {1, 121}, false),
       radio_tuning::kind::temporary_profile, false, false},
      {"another numbered command moves nothing", proto::kRegMisc, misc(37, {1, 121}),
       radio_tuning::kind::temporary_profile, false, false},
      {"the profile with the channel", proto::kRegMisc, misc(49, {0, 0, 0, 0, 1, 1, 121}),
       radio_tuning::kind::temporary_profile, false, true},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    send_write(net, proto::kAddressOnPort, s.reg, s.data);
    EXPECT_EQ(radio.current().how, s.now);
    EXPECT_EQ(answers(net, 7), s.heard7);
    EXPECT_EQ(answers(net, 8), s.heard8);
  }
  const auto sent = radio.history();
  // Six commands were sent, but the spoiled one and number 37 leave no entry.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].offset, -45);
  // The dwell travels low byte first: 0xC8, 0x32 is 0x32C8, or 13000. The offset before it is one
  // signed byte, -45 going out as 211.
  EXPECT_EQ(sent[0].dwell_ms, 13000);
  EXPECT_EQ(sent[0].flag, 1);
  EXPECT_EQ(sent[0].searched, 7);
}

}  // namespace
