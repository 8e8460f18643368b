// The device model's start in the program: when the main port opens, device 0's identity
// is read from the unit on the port; the answer lands on device 0's record and tells the
// library that the unit's version is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/state/global_state.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_model.h"
#include "devices/requests/block_requests.h"
#include "devices/sim_request_fixture.h"
#include "tessaro.h"
#include "wire/registers.h"

using namespace vz;

class device_model : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    if (vz::string_entry_count() == 0) vz::build_string_table();
    // As the program's start leaves it: the unit on the main port, reached at 255.
    main_unit = list.device0();
    main_unit->retranslator_mode = true;
    main_unit->active = true;
  }

  size_t version_reads_since(size_t before, uint8_t address) const {
    size_t n = 0;
    const auto seen = sim.net.requests();
    for (size_t i = before; i < seen.size(); ++i)
      n += seen[i].address == address && seen[i].reg == tessaro::protocol::kRegVersion;
    return n;
  }

  trobot_vodudoduz_parameters* main_unit = nullptr;
};

TEST_F(device_model, an_opened_port_reads_the_identity_of_the_unit_on_it) {
  devsim::identity& id = sim.net.modem().id();
  id.type_code = 48;
  id.fw_major = 8;
  id.fw_minor = 63;
  id.fw_build = 7;
  id.hw_variant = 0x02;
  id.cpu_id = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
  ASSERT_EQ(get_modem_version_available(), 0);
  const size_t before = sim.net.request_count();

  device_model_port_opened();
  EXPECT_EQ(get_async_queue()->count(), 1);  // through the queue, not at once
  EXPECT_FALSE(main_unit->version_known);
  drain();

  EXPECT_EQ(version_reads_since(before, 255), 1u);
  EXPECT_TRUE(main_unit->version_known);
  EXPECT_TRUE(main_unit->version_requested_answered);
  EXPECT_EQ(main_unit->type_code, 48);
  EXPECT_EQ(main_unit->firmware_version_number(), 8637);
  EXPECT_EQ(main_unit->variant, 0x02);
  EXPECT_EQ(main_unit->cpu_id, id.cpu_id);
  EXPECT_EQ(get_modem_version_available(), 1);
  EXPECT_EQ(device_button_caption(*main_unit), "Modem");
}

// Only an answer of the unit on the port tells the library; a unit that does not answer
// leaves the record as it was.
TEST_F(device_model, what_a_version_answer_tells_and_to_whom) {
  struct answer_case {
    const char* name;
    bool silent;
    uint8_t address;  // of the record asked
    bool known;
    uint8_t library_told;
  };
  const answer_case cases[] = {
      {"the unit on the port", false, 0, true, 1},
      {"the unit on the port is silent", true, 0, false, 0},
      {"a device behind the modem", false, 3, true, 0},
  };
  add(3, 30, 6, 19);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tessaro::port_registry().reset();  // a port opened afresh: its unit's version unknown
    sim.open_in_registry();
    trobot_vodudoduz_parameters* d = list.device(c.address);
    d->version_known = false;
    d->type_code = 0;
    if (c.silent) sim.net.inject(devsim::fault::silence, 100);
    if (c.address == 0) {
      device_model_port_opened();
    } else {
      d->request<trobot_async_getversion>().start();
    }
    drain();
    sim.net.clear_faults();
    EXPECT_EQ(d->version_known, c.known);
    EXPECT_EQ(d->type_code, c.known ? (c.address == 0 ? 24 : 30) : 0);
    EXPECT_EQ(get_modem_version_available(), c.library_told);
  }
}

// The health check runs every second: were it to send only version reads, every sixth
// would make the library reopen the port. The routed list read between them keeps the run
// of version reads short.
TEST_F(device_model, the_watchdog_never_sends_six_version_reads_in_a_row) {
  // The routed list is read only while the library speaks the program's interface.
  check_tessaro_api([](int32_t v[4]) {
    v[0] = kExpectedTessaroApi;
    return true;
  });
  device_model_port_opened();
  drain();
  const size_t before = sim.net.request_count();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(device_model_modem_watchdog(), 0);
    drain();
  }
  EXPECT_EQ(version_reads_since(before, 255), 8u);
  const auto seen = sim.net.requests();
  int run = 0, longest = 0;
  for (size_t i = before; i < seen.size(); ++i) {
    if (seen[i].address != 255) continue;
    run = seen[i].reg == tessaro::protocol::kRegVersion ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 1);
  check_tessaro_api({});
}

// A modem that does not answer at the opening is asked again by the port's health check
// until it does; the check never asks for the port to be released.
TEST_F(device_model, the_watchdog_asks_a_silent_modem_again) {
  sim.net.inject(devsim::fault::silence, 100);
  device_model_port_opened();
  drain();
  sim.net.clear_faults();
  ASSERT_FALSE(main_unit->version_known);
  ASSERT_EQ(get_modem_version_available(), 0);

  const size_t before = sim.net.request_count();
  EXPECT_EQ(device_model_modem_watchdog(), 0);
  EXPECT_EQ(device_model_modem_watchdog(), 0);  // asked again while queued: still one read
  drain();
  EXPECT_EQ(version_reads_since(before, 255), 1u);
  EXPECT_TRUE(main_unit->version_known);
  EXPECT_EQ(get_modem_version_available(), 1);
}
