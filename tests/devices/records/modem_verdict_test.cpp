// The modem's routed devices list decides which devices are present, asleep and routed.
#include <gtest/gtest.h>

#include <initializer_list>

#include "devices/sim_request_fixture.h"
#include "devices/request_fixture.h"
#include "base/state/global_state.h"
#include "devices/requests/modem_requests.h"
#include "tools/devsim/router_registers.h"

using namespace vz;

namespace {

// Hands the list routed-device answers built by hand and checks which records become active,
// asleep, routed or selected, and what the journal says. An entry defaults to a confirmed device
// of type 30, and a helper packs entries into the structure the modem would send. A verdict is a
// complete picture: a present device missing from it goes inactive, except device 0, units and
// records played back from a log. The last test sends the same kind of answer from a simulated
// modem through the request queue.
struct entry {
  uint8_t address;
  uint8_t type = 30;
  uint8_t flags = 0x01;  // bit 0 init confirmed, 1 lost, 2 searching, 3..7 variant
  bool routed = false;
  bool sleeping = false;
  uint8_t major = 7;
  uint8_t minor = 5;
};

// Packs the entries in the order given, which matters because the first entry of an address is the
// one that counts. Starting from a zeroed structure leaves the unused slots empty.
routed_devices_list2 routed_list(std::initializer_list<entry> entries) {
  routed_devices_list2 list{};
  for (const entry& e : entries) {
    // The count serves as the index of the next free slot and is raised in the same step, so it is
    // right when the loop ends.
    routed_device_entry2& r = list.entries[list.count++];
    r.byte0 = e.address;
    r.byte1 = e.major;
    r.byte2 = e.minor;
    r.byte4 = 2;
    r.byte5 = 0;
    // The type shares a byte with the routed mark in bit 6 and the sleeping mark in bit 7, so it
    // must stay below 64.
    r.byte3_low = e.type;
    r.byte6 = e.flags;
    r.byte3_bit6 = e.routed;
    r.byte3_bit7 = e.sleeping;
  }
  return list;
}

}  // namespace

class modem_verdict : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    list.device0()->active = true;
    list.device0()->type_code = 48;
  }
};

TEST_F(modem_verdict, the_routed_list_decides_who_is_present_asleep_and_routed) {
  struct expect {
    int address;
    bool active;
    bool sleeping;
    int routed;  // -1: whatever it was
  };
  struct verdict_case {
    const char* name;
    // Addresses made present before the verdict, so a case can show a device leaving as well as
    // arriving.
    std::initializer_list<int> active_before;
    routed_devices_list2 list;
    std::initializer_list<expect> after;
  };
  // The last case lists address 5 twice, first routed and then not, and the routed mark stays set.
  // The checks after the loop read device 5 as this case leaves it, so a case added behind it
  // could break them.
  const verdict_case cases[] = {
      {"a listed device comes with its version", {}, routed_list({{.address = 3}}),
       {{3, true, false, false}, {4, false, false, false}}},
      {"asleep and routed as the modem says", {}, routed_list({{.address = 3, .routed = true, .sleeping = true}}),
       {{3, true, true, true}}},
      {"a device no longer listed goes", {3, 4}, routed_list({{.address = 4}}),
       {{3, false, false, -1}, {4, true, false, false}}},
      {"an empty list takes every device out", {3, 9}, routed_list({}), {{3, false, false, -1}, {9, false, false, -1}}},
      {"the first entry of an address counts", {}, routed_list({{.address = 5, .routed = true}, {.address = 5}}),
       {{5, true, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one list, so the devices left present by the previous case are cleared
    // before this case's own are added.
    list.deactivate_all();
    for (int a : c.active_before) awake(a);
    list.modem_verdict(c.list);
    for (const expect& e : c.after) {
      SCOPED_TRACE(e.address);
      trobot_vodudoduz_parameters& d = *list.device(e.address);
      EXPECT_EQ(d.active, e.active);
      EXPECT_EQ(d.sleeping, e.sleeping);
      if (e.routed >= 0) {
        EXPECT_EQ(d.routed_flag, e.routed != 0);
      }
    }
  }
  trobot_vodudoduz_parameters& d = *list.device(5);
  EXPECT_EQ(d.type_code, 30);
  // Built from the packed bytes: major 7, minor 5 and the 2 in byte4 give 7052.
  EXPECT_EQ(d.firmware_version_number(), 7052);
  EXPECT_TRUE(d.init_confirmed());
  EXPECT_NE(d.last_seen_in_list, 0);
}

TEST_F(modem_verdict, a_count_of_255_is_taken_as_254) {
  routed_devices_list2 full{};
  full.count = 255;
  // Index i carries address i + 1, so indexes 0 to 253 name each address from 1 to 254 once, and
  // index 254 repeats 200.
  for (int i = 0; i < 255; ++i) {
    full.entries[i].byte0 = uint8_t(i < 254 ? i + 1 : 200);  // entry 255 would be a second 200
    full.entries[i].byte3_low = 30;
    full.entries[i].byte6 = 1;
  }
  full.entries[254].byte3_bit7 = 1;  // ignored: that entry is not read
  list.modem_verdict(full);
  // Address 254 sits at index 253, the last entry within the limit, so this shows the cut does not
  // come one too early.
  EXPECT_TRUE(list.device(254)->active);
  EXPECT_TRUE(list.device(200)->active);
  EXPECT_FALSE(list.device(200)->sleeping);
}

// The journal reports changes, not states. Flags 3 write a line with lost set, the same 3 again
// write nothing, and 5 write a second line because lost has gone and searching has come.
TEST_F(modem_verdict, a_lost_bit_gives_one_journal_line_until_the_flags_change_again) {
  list.modem_verdict(routed_list({{.address = 12, .flags = 0x01 | 0x02}}));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "DEV n12 MODEM VERDICT (routed flags): lost=True searching=False");
  EXPECT_TRUE(list.device(12)->modem_lost_mark);
  list.modem_verdict(routed_list({{.address = 12, .flags = 0x01 | 0x02}}));
  EXPECT_EQ(journal.size(), 1u);
  list.modem_verdict(routed_list({{.address = 12, .flags = 0x01 | 0x04}}));
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1], "DEV n12 MODEM VERDICT (routed flags): lost=False searching=True");
}

TEST_F(modem_verdict, device_0_units_and_played_back_records_are_left_alone) {
  // The list takes ownership of the unit, and the test keeps only a reference to it.
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(3, &list));
  unit.active = true;
  awake(8)->from_log = true;
  // An empty list takes every ordinary device out, so whatever is still active afterwards was
  // exempt.
  list.modem_verdict(routed_list({}));
  EXPECT_TRUE(list.device0()->active);
  EXPECT_EQ(list.device0()->type_code, 48);
  EXPECT_TRUE(unit.active);
  EXPECT_TRUE(list.device(8)->active);
}

// A device the operator woke up is selected the moment the modem lists it; a second
// one within 5 s is not.
TEST_F(modem_verdict, a_woken_device_is_selected_when_listed_at_most_once_in_five_seconds) {
  // Both devices have a wake-up still running, so only the time limit can tell them apart.
  list.device(3)->wake_countdown = 50;
  list.device(4)->wake_countdown = 50;
  list.modem_verdict(routed_list({{.address = 3}}));
  EXPECT_EQ(list.selected_device(), list.device(3));
  // Device 4 appears for the first time here, moments after device 3 was selected, so the
  // selection does not move.
  list.modem_verdict(routed_list({{.address = 3}, {.address = 4}}));
  EXPECT_EQ(list.selected_device(), list.device(3));
}

TEST_F(modem_verdict, nothing_changes_while_the_program_is_busy) {
  // The registered function always answers that the program is busy, and the verdict then leaves
  // device 3 inactive although it is listed.
  busy_register([] { return true; });
  list.modem_verdict(routed_list({{.address = 3}}));
  EXPECT_FALSE(list.device(3)->active);
}

// The same verdict through the queue, the library and a simulated modem on a pty.
class modem_verdict_devsim : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    // The routed list is read only while the library speaks the program's interface.
    check_tessaro_api([](int32_t v[4]) {
      // Reports exactly the version the program expects, which opens the way for reading the
      // routed list.
      v[0] = kExpectedTessaroApi;
      return true;
    });
  }
  void TearDown() override {
    // Replaces the answer from the set-up with an empty function, so it does not carry over into
    // later tests.
    check_tessaro_api({});
    sim_request_test::TearDown();
  }
};

TEST_F(modem_verdict_devsim, the_routed_list_read_from_the_modem_activates_its_devices) {
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->retranslator_mode = true;
  d0->active = true;
  d0->type_code = 48;
  auto& router = *sim.net.behaviour<devsim::router_registers>();
  // address, major, minor, type | routed bit 6 | sleeping bit 7, build, hardware, flags
  router.set_routed_devices({{3, 7, 5, 30 | 0x40, 2, 0, 0x01}, {4, 7, 5, 31 | 0x80, 2, 0, 0x01 | 0x02}});
  // Active beforehand but not in the simulated modem's list, so the verdict has to take it out.
  trobot_vodudoduz_parameters* awake_gone = list.device(9);
  awake_gone->active = true;

  // Starting only queues the read; the answer arrives and the verdict runs while the queue is
  // drained. The assertion stops the test if nothing was queued.
  ASSERT_TRUE(d0->request<trobot_async_read_routed_devices_list>().start());
  drain();

  EXPECT_EQ(list.verdict_count, 1);
  EXPECT_TRUE(list.device(3)->active);
  EXPECT_TRUE(list.device(3)->routed_flag);
  EXPECT_EQ(list.device(3)->type_code, 30);
  EXPECT_TRUE(list.device(4)->active);
  EXPECT_TRUE(list.device(4)->sleeping);
  EXPECT_FALSE(awake_gone->active);
  // Device 4 has flags 0x01 | 0x02, so its lost bit gives the single line; device 3 has only 0x01
  // and stays out of the journal.
  EXPECT_EQ(journal, std::vector<std::string>{"DEV n4 MODEM VERDICT (routed flags): lost=True searching=False"});
}
