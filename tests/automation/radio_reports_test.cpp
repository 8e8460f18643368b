// The radio reports against what devsim holds: the modem's routed list as the modem sends
// it, one device's radio block as read from devsim's registers, every present device's
// profile and channel; and the address guards: one unit on a shared address put to sleep by
// its CPU id, the RHU's new address checked against every active unit.
#include <gtest/gtest.h>

#include <memory>

#include "automation/commands/command_families.h"
#include "automation/commands/command_notices.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/status_report.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "tests/automation/radio_commands_fixture.h"
#include "tools/devsim/router_registers.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

class radio_reports : public testsupport::radio_commands_test {};

TEST_F(radio_reports, routed_lists_the_modems_own_entries_byte_for_byte) {
  auto* router = sim.net.behaviour<devsim::router_registers>();
  ASSERT_NE(router, nullptr);
  // address, major, minor, type | duplicate (bit 6) | sleeping (bit 7), build, options, flags
  router->set_routed_devices({{3, 8, 47, 30 | 0x80, 2, 5, 0x01}, {9, 7, 12, 56 | 0x40, 0, 0, 0xA9}});
  run("routed");
  const auto lines = answer();
  std::string all;
  for (const auto& l : lines) all += l + "|";
  ASSERT_EQ(lines.size(), 3u) << all;
  EXPECT_EQ(lines[0], "ROUTED n=2");
  EXPECT_EQ(lines[1], "  adr=3  fw=8.47.2 opt=5  type=30  flags=$01  dup=False  sleeping=True");
  EXPECT_EQ(lines[2], "  adr=9  fw=7.12.0 opt=0  type=56  flags=$a9  dup=True  sleeping=False");

  router->set_routed_devices({});
  run("routed");
  EXPECT_EQ(answer(), std::vector<std::string>{"ROUTED n=0"});

  sim.net.inject(devsim::fault::silence, 20);
  EXPECT_EQ(run_answer("routed"), "ERROR routed: the modem did not answer the routed-devices read");
  sim.net.clear_faults();
}

TEST_F(radio_reports, radioregs_shows_the_block_read_from_the_device) {
  std::vector<uint8_t> image(48, 0);
  image[0x0A] = 23;  // the channel
  image[0x12] = 0x13;
  sim.net.modem().set_register(proto::kRegRadioBlock, image);
  run("radioregs");
  EXPECT_EQ(first(), "OK radioregs modem: was_read=False");
  ASSERT_TRUE(read_radio_block(*d0, d0->radio_block));
  drain();
  for (const char* line : {"radioregs", "radioregs x"}) {
    run(line);
    const auto lines = answer();
    ASSERT_EQ(lines.size(), 7u) << line;
    EXPECT_EQ(lines[0], "OK radioregs modem: was_read=True") << line;
    EXPECT_EQ(lines[1].substr(lines[1].find(" channr=")), " channr=23") << line << " " << lines[1] << " " << lines[2];
    EXPECT_EQ(lines[6].rfind("dc_block=", 0), 0u) << line;
  }
  confirmed(12, 30);
  EXPECT_EQ(run_answer("radioregs 12"), "OK radioregs adr 12: was_read=False");
  EXPECT_EQ(run_answer("radioregs 300"), "ERROR radioregs: device not found");
}

TEST_F(radio_reports, radioinfo_lists_awake_and_sleeping_devices) {
  identified(3, 30);
  trobot_vodudoduz_parameters* asleep = identified(4, 30);
  asleep->sleeping = true;
  trobot_vodudoduz_parameters* gone = identified(5, 30);
  gone->active = false;
  run("radioinfo");
  const auto lines = answer();
  std::string all;
  for (const auto& l : lines) all += l + "|";
  ASSERT_EQ(lines.size(), 4u) << all;
  EXPECT_EQ(lines[0], "RADIOINFO");
  EXPECT_EQ(lines[1].rfind("modem   prof=", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("  [USB-live]"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("dev 3  link=ok  prof=", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("dev 4  link=sleeping  cached=", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find(" - not confirmed by the device now  ch="), std::string::npos) << lines[3];
}

TEST_F(radio_reports, cpusleep_sends_the_sleep_for_the_one_cpu_only) {
  struct refusal {
    const char* line;
    const char* answer;
  };
  const refusal cases[] = {
      {"cpusleep 12", "ERROR cpusleep: usage: cpusleep <addr> <cpu6hex>"},
      {"cpusleep 12 abcde", "ERROR cpusleep: bad args"},
      {"cpusleep 0 abcdef", "ERROR cpusleep: bad args"},
      {"cpusleep x abcdef", "ERROR cpusleep: bad args"},
      {"cpusleep 268 abcdef", "ERROR cpusleep: bad args"},  // would reach address 12 as one byte
      {"cpusleep 12 abcdeg", "ERROR cpusleep: cpu id is not 6 hex digits: ABCDEG"},
  };
  const size_t before = modem_commands().size();
  for (const refusal& c : cases) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  drain();
  EXPECT_EQ(modem_commands().size(), before);

  EXPECT_EQ(run_answer("cpusleep 12 a1b2c3"),
            "OK cpusleep (DIRECT): only the unit with CPU A1B2C3 on addr 12 goes to sleep - the other unit(s) stay "
            "awake");
  drain();
  const auto commands = modem_commands();
  ASSERT_EQ(commands.size(), before + 1);
  EXPECT_EQ(commands.back().code, 51);
  ASSERT_GE(commands.back().args.size(), 7u);
  // The text names bytes 4, 2, 0 of the id; the unit compares bytes 0, 2, 4 in that order.
  EXPECT_EQ(std::vector<uint8_t>(commands.back().args.begin(), commands.back().args.begin() + 7),
            (std::vector<uint8_t>{12, 0xC3, 0xB2, 0xA1, 0, 1, 2}));
  EXPECT_TRUE(journal_has("CPUSLEEP: unit cpu A1B2C3 on addr 12 (DIRECT)"));
}

// The CPU text a script copies from "status" names the unit the commands reach: cpusleep
// with it puts that unit to sleep, with the text's pairs the other way round it does not,
// and chaddr with it sends the bytes that unit compares.
TEST_F(radio_reports, the_cpu_text_status_shows_names_the_unit_to_sleep_and_to_readdress) {
  trobot_vodudoduz_parameters* beacon = confirmed(12, 30);
  auto& cpu = sim.net.device(12)->id().cpu_id;
  cpu[0] = 0xA1, cpu[2] = 0xB2, cpu[4] = 0xC3;
  beacon->request_version();  // the record reads the id from the unit
  drain();
  beacon->sleeping = false;
  beacon->version_known = true;
  std::string shown;
  run("status");
  for (const std::string& line : answer())
    if (line.rfind("dev 12 ", 0) == 0 && line.find("  cpu=") != std::string::npos)
      shown = line.substr(line.find("  cpu=") + 6, 6);
  ASSERT_EQ(shown, "C3B2A1") << "bytes 4, 2 and 0 of the id";

  const std::string reversed = shown.substr(4, 2) + shown.substr(2, 2) + shown.substr(0, 2);
  run("cpusleep 12 " + reversed);
  drain();
  EXPECT_FALSE(sim.net.device(12)->asleep) << "another unit's CPU id";
  run("chaddr 12 " + shown + " 40");
  drain();
  const auto commands = modem_commands();
  ASSERT_FALSE(commands.empty());
  ASSERT_GE(commands.back().args.size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(commands.back().args.begin(), commands.back().args.begin() + 5),
            (std::vector<uint8_t>{12, cpu[0], cpu[2], cpu[4], 40}));
  run("cpusleep 12 " + shown);
  drain();
  EXPECT_TRUE(sim.net.device(12)->asleep);
  run("routed");
  const auto lines = answer();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("  adr=12  "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("  sleeping=True"), std::string::npos) << lines[1];
}

TEST_F(radio_reports, rhuaddr_takes_only_an_address_no_other_active_unit_holds) {
  EXPECT_EQ(run_answer("rhuaddr 1"), "ERROR rhuaddr: usage rhuaddr <2..254>");
  EXPECT_EQ(run_answer("rhuaddr 255"), "ERROR rhuaddr: usage rhuaddr <2..254>");
  EXPECT_EQ(run_answer("rhuaddr 7"), "ERROR rhuaddr: no RHU");
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  rhu.active = true;
  rhu.type_code = 48;
  rhu.variant = 0x20;
  rhu.rows.device_address->set_value(40);
  rhu.cpu_id[0] = 0x12, rhu.cpu_id[2] = 0x34, rhu.cpu_id[4] = 0x56;
  ASSERT_TRUE(device_is_rhu(&rhu));
  trobot_vodudoduz_parameters* beacon = confirmed(7, 30);
  EXPECT_EQ(run_answer("rhuaddr 7"), "ERROR rhuaddr: address 7 belongs to " + device_display_name(beacon));
  EXPECT_FALSE(rhu.radio_block.write_pending);
  const std::string cpu = device_cpu_text(rhu);
  EXPECT_EQ(cpu.size(), 6u);
  EXPECT_EQ(run_answer("rhuaddr 40"), "OK rhuaddr: queued 40 for the RHU (cpu " + cpu +
                                          ") - read it back with \"status\" in ~15 s")
      << "its own address is no other unit's";
  EXPECT_EQ(run_answer("rhuaddr 41"), "OK rhuaddr: queued 41 for the RHU (cpu " + cpu +
                                          ") - read it back with \"status\" in ~15 s");
  EXPECT_EQ(rhu.rows.device_address->value(), 41);
  EXPECT_TRUE(rhu.radio_block.write_pending);
  EXPECT_TRUE(journal_has("RHUADDR: RHU " + cpu + " address 40 -> 41"));
}

// The notices of the duplicate-address slot, as the map window's list would show them.
class duplicate_notices final : public command_notices {
 public:
  void post_notice(notice_slot, const std::string&, double, uint32_t) override {}
  void show_notice(bool on, notice_slot slot, const std::string& text, double, uint32_t colour) override {
    if (slot != notice_slot::duplicate_address) return;
    shown = on ? text : "";
    red = colour == kNoticeRed;
  }
  std::string shown;
  bool red = false;
};

TEST_F(radio_reports, two_units_on_one_address_are_reported_once_they_held_for_the_confirmation_time) {
  duplicate_address_reset();
  duplicate_notices notices;
  command_notices* saved = command_notices_link();
  command_notices_link() = &notices;
  gparams().dup_address_confirm_sec = 5;
  const uint8_t beacon_code = [] {
    for (uint32_t c = 1; c < 255; ++c)
      if (device_type_is_beacon(c)) return uint8_t(c);
    return uint8_t(0);
  }();
  trobot_vodudoduz_parameters* radio = identified(12, beacon_code);
  // The same beacon over its own USB port, no CPU id read yet: one unit, not a duplicate.
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM5"));
  usb.active = true;
  usb.type_code = beacon_code;
  usb.rows.device_address->set_value(12);
  usb.radio_block.registers_read = true;
  duplicate_address_check();
  clock.advance(6);
  duplicate_address_check();
  EXPECT_EQ(notices.shown, "");
  EXPECT_FALSE(journal_has("DUPLICATE ADDRESS:"));

  // The radio record reads the beacon's id first (its version read through the modem);
  // the same beacon on its port has not answered yet: still one unit.
  sim.net.device(12)->id().cpu_id[0] = 1;
  radio->request_version();
  drain();
  ASSERT_EQ(radio->cpu_id[0], 1);
  radio->version_known = true;
  duplicate_address_check();
  clock.advance(6);
  duplicate_address_check();
  EXPECT_EQ(notices.shown, "");
  EXPECT_FALSE(journal_has("DUPLICATE ADDRESS:"));

  // Another unit (its CPU id differs) on 12: told after 5 s only.
  usb.cpu_id[0] = 2;
  duplicate_address_check();
  clock.advance(4);
  duplicate_address_check();
  EXPECT_FALSE(journal_has("DUPLICATE ADDRESS:")) << "a duplicate that lasts less than 5 s is never told";
  clock.advance(1.5);
  duplicate_address_check();
  const std::string caption = device_button_caption(*radio);
  const std::string text = device_button_caption(usb) == caption
                               ? caption + " 12; "
                               : caption + " and " + device_button_caption(usb) + " share address 12; ";
  EXPECT_TRUE(journal_has("DUPLICATE ADDRESS: " + text));
  EXPECT_EQ(notices.shown, "Two devices on one address: " + text);
  EXPECT_TRUE(notices.red);

  // Gone: told at once.
  usb.active = false;
  duplicate_address_check();
  EXPECT_TRUE(journal_has("DUPLICATE ADDRESS: none any more"));
  EXPECT_EQ(notices.shown, "");
  command_notices_link() = saved;
  duplicate_address_reset();
}

}  // namespace
}  // namespace vz
