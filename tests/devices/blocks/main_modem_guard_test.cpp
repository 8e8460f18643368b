// The main-modem guard: which unit is accepted as the main modem over time, which units
// may take router-level writes and why not, and the refusal of blocks read from another
// unit, through the router and mask writers against the simulated modem.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "devices/link_fakes.h"
#include "wire/registers.h"

using namespace vz;

namespace {

using testsupport::left_panel_capture;

void set_cpu(trobot_vodudoduz_parameters& d, uint8_t seed) {
  for (size_t i = 0; i < d.cpu_id.size(); ++i) d.cpu_id[i] = uint8_t(seed + i);
}

std::string short_cpu(const trobot_vodudoduz_parameters& d) { return uid_short_hex(d.cpu_id.data()); }

}  // namespace

class main_modem_guard_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    reset_main_modem_guard();
    saved_rebind_ = gparams().main_modem_rebind_s;
    mono_clock_hook() = [this] { return now; };
    device_links().map_view = &panel;
  }
  void TearDown() override {
    mono_clock_hook() = nullptr;
    gparams().main_modem_rebind_s = saved_rebind_;
    reset_main_modem_guard();
    network_test::TearDown();
  }
  // The unit on the main port answered its identification.
  void identified(uint8_t seed, uint8_t type = kModemType, uint8_t variant = 0) {
    set_cpu(*d0, seed);
    d0->type_code = type;
    d0->variant = variant;
    identity_changed_on_main_port(*d0);
  }
  int journal_count(const std::string& start) const {
    int n = 0;
    for (const auto& line : journal) n += line.rfind(start, 0) == 0;
    return n;
  }
  // Lines of today's events log that name the event.
  int events_logged(const std::string& event) const {
    std::ifstream in(events_file_name(now_local_days()));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(event) != std::string::npos;
    return n;
  }

  double now = 1000;
  left_panel_capture panel;

 private:
  int32_t saved_rebind_ = 0;
};

// Each unit on the main port, and whether it may take router-level writes.
TEST_F(main_modem_guard_test, bound_unit_check_answers_each_kind_of_unit) {
  auto* other = add(9, kModemType);
  set_cpu(*other, 0x40);
  struct unit_case {
    const char* name;
    trobot_vodudoduz_parameters* unit;
    bool allow_rhu;
    std::function<void()> arrange;
    bool passes;
    std::string reason;
  };
  const std::string main_cpu = short_cpu(*d0);
  const unit_case cases[] = {
      {"no unit", nullptr, true, [] {}, false, "no unit is bound"},
      {"stale", d0, true, [&] { d0->stale_mark = true; }, false,
       "the bound unit has not reported its cpu id since the port changed"},
      {"RHU allowed", d0, true, [&] { d0->variant = 0x20; }, true, ""},
      {"RHU refused", d0, false, [&] { d0->variant = 0x31; }, false, "the bound unit is an RHU, not the main modem"},
      {"first modem, none stored", d0, false, [] {}, true, ""},
      {"the stored main modem", d0, false, [&] { main_modem_guard().main_modem_cpu = main_cpu; }, true, ""},
      {"stored in another case", d0, false,
       [&] {
         std::string lower = main_cpu;
         for (char& c : lower) c = char(std::tolower(c));
         main_modem_guard().main_modem_cpu = lower;
       },
       true, ""},
      {"another modem", other, false, [&] { main_modem_guard().main_modem_cpu = main_cpu; }, false,
       "the bound unit " + short_cpu(*other) + " is not the main modem " + main_cpu},
      {"no cpu id yet", d0, false, [&] { d0->cpu_id.fill(0); }, false,
       "the bound unit has not reported its cpu id yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_main_modem_guard();
    set_cpu(*d0, 0x10);
    d0->stale_mark = false;
    d0->variant = 0;
    c.arrange();
    std::string reason = "left over";
    EXPECT_EQ(bound_unit_check(c.unit, c.allow_rhu, reason), c.passes);
    EXPECT_EQ(reason, c.reason);
  }
}

// A second modem plugged in soon after the first one left is not the main modem; after
// the rebind time of absence and its own identification it is, and the change is
// journalled once.
TEST_F(main_modem_guard_test, another_modem_is_accepted_only_after_the_rebind_time) {
  identified(0x10);
  ASSERT_TRUE(check_main_modem_changed());
  const std::string first = short_cpu(*d0);
  EXPECT_EQ(main_modem_guard().main_modem_cpu, first);

  now += 60;
  identified(0x50);
  EXPECT_FALSE(check_main_modem_changed());
  EXPECT_EQ(main_modem_guard().main_modem_cpu, first);
  EXPECT_TRUE(router_write_refused(d0, true));
  EXPECT_EQ(main_modem_guard().last_refusal, "the bound unit " + short_cpu(*d0) + " is not the main modem " + first);
  ASSERT_EQ(panel.lines.size(), 1u);
  EXPECT_EQ(panel.lines[0], "Not written to the modem: " + main_modem_guard().last_refusal + " /30 255");

  now += 61;  // 121 s since the first modem was last seen
  EXPECT_TRUE(check_main_modem_changed());
  EXPECT_EQ(main_modem_guard().main_modem_cpu, short_cpu(*d0));
  ASSERT_EQ(journal_count("MAIN MODEM CHANGED: "), 1);
  EXPECT_NE(std::find(journal.begin(), journal.end(),
                      "MAIN MODEM CHANGED: " + first + " -> " + short_cpu(*d0) +
                          " (previous modem absent 121 s > main_modem_rebind_s=120 s)"),
            journal.end());
  EXPECT_FALSE(router_write_refused(d0, true));
}

TEST_F(main_modem_guard_test, a_modem_that_did_not_identify_or_a_zero_rebind_time_is_never_accepted) {
  struct rebind_case {
    const char* name;
    int32_t rebind_s;
    bool identifies;
  };
  const rebind_case cases[] = {{"rebind 0", 0, true}, {"not identified", 120, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_main_modem_guard();
    gparams().main_modem_rebind_s = c.rebind_s;
    identified(0x10);
    ASSERT_TRUE(check_main_modem_changed());
    const std::string first = short_cpu(*d0);
    now += 100000;
    if (c.identifies) {
      identified(0x60);
    } else {
      set_cpu(*d0, 0x60);
    }
    EXPECT_FALSE(check_main_modem_changed());
    EXPECT_EQ(main_modem_guard().main_modem_cpu, first);
  }
  EXPECT_EQ(journal_count("MAIN MODEM CHANGED"), 0);
}

// The events log takes a refusal once per change of reason.
TEST_F(main_modem_guard_test, a_repeated_refusal_reason_is_logged_once) {
  d0->stale_mark = true;
  EXPECT_TRUE(router_write_refused(d0, false));
  EXPECT_TRUE(router_write_refused(d0, false));
  d0->stale_mark = false;
  d0->variant = 0x20;
  EXPECT_TRUE(router_write_refused(d0, false));
  d0->variant = 0;
  d0->stale_mark = true;
  EXPECT_TRUE(router_write_refused(d0, false));
  EXPECT_EQ(events_logged("the bound unit has not reported its cpu id since the port changed"), 2);
  EXPECT_EQ(events_logged("the bound unit is an RHU, not the main modem"), 1);
  EXPECT_TRUE(panel.lines.empty());  // not asked to notify
}

// A block read from cpu A and written after the port moved to cpu B is refused with the
// journal's reason and read again before any write.
TEST_F(main_modem_guard_test, blocks_read_from_another_unit_are_refused_and_read_again) {
  identified(0x10);
  ASSERT_TRUE(check_main_modem_changed());
  ASSERT_TRUE(read_router_params(*d0));
  ASSERT_TRUE(read_devices_submaps_mask(*d0));
  drain();
  ASSERT_TRUE(d0->router_read && d0->mask_read);
  const std::string a = short_cpu(*d0);

  set_cpu(*d0, 0x70);  // the port now reaches another unit that has not identified yet
  const std::string b = short_cpu(*d0);
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(write_router_params(*d0, false, false));
  EXPECT_FALSE(write_devices_submaps_mask(*d0));
  EXPECT_EQ(sim.net.requests_since(before).size(), 0u);
  // The guard speaks first: the bound unit is not the main modem.
  EXPECT_EQ(router_write_refusal(), "the bound unit " + b + " is not the main modem " + a);

  // Without the guard the block check refuses, journals and drops the read marks.
  gparams().router_write_identity_gate = false;
  EXPECT_FALSE(write_router_params(*d0, false, false));
  EXPECT_FALSE(write_devices_submaps_mask(*d0));
  gparams().router_write_identity_gate = true;
  EXPECT_EQ(router_write_refusal(), "router params read from another unit - re-read");
  EXPECT_FALSE(d0->router_read);
  EXPECT_FALSE(d0->mask_read);
  const std::string line = "WRITE REFUSED: router - read from cpu \"" + a + "\", the unit now is cpu \"" + b +
                           "\", the main modem cpu \"" + a + "\" - the block is read again";
  EXPECT_NE(std::find(journal.begin(), journal.end(), line), journal.end());
  EXPECT_EQ(journal_count("WRITE REFUSED: devices/submaps mask - "), 1);
  EXPECT_EQ(sim.net.requests_since(before).size(), 0u);
}

// A new unit identifying on the main port makes the router, mask and zone blocks stale.
TEST_F(main_modem_guard_test, an_identity_change_on_the_main_port_drops_the_read_marks) {
  identified(0x10);
  d0->router_read = d0->mask_read = true;
  d0->router_read_cpu = d0->mask_read_cpu = short_cpu(*d0);
  identified(0x10);  // the same unit again: nothing to read
  EXPECT_TRUE(d0->router_read && d0->mask_read);
  EXPECT_EQ(journal_count("IDENTITY CHANGED"), 0);

  identified(0x30, kModemType, 0x04);
  EXPECT_FALSE(d0->router_read);
  EXPECT_FALSE(d0->mask_read);
  EXPECT_TRUE(d0->router_read_cpu.empty());
  ASSERT_EQ(journal_count("IDENTITY CHANGED on the main port: cpu "), 1);
  EXPECT_EQ(main_modem_guard().port_cpu, short_cpu(*d0));
  EXPECT_EQ(main_modem_guard().port_variant, 0x04);

  // Another device's identification is no change of the main port's unit.
  auto* other = add(5, 30);
  set_cpu(*other, 0x90);
  d0->router_read = true;
  identity_changed_on_main_port(*other);
  EXPECT_TRUE(d0->router_read);
  EXPECT_EQ(main_modem_guard().port_cpu, short_cpu(*d0));
}

// Device 0's identification answer keeps the main-port identity; a stale mark before a
// port switch forgets it with every read of the old unit, so the unit that answers next is
// a newcomer (not a changed identity) and takes no router write before it answered.
TEST_F(main_modem_guard_test, the_identification_answer_keeps_the_port_identity_and_a_stale_mark_forgets_it) {
  auto answer = [](uint8_t seed) {
    versions_and_id v{};
    v.fw_major = 8, v.fw_minor = 47, v.device_type = kModemType;
    for (size_t i = 0; i < sizeof v.cpu_id; ++i) v.cpu_id[i] = uint8_t(seed + i);
    return v;
  };
  apply_version_answer(*d0, answer(0x10));
  const std::string first = short_cpu(*d0);
  EXPECT_EQ(main_modem_guard().port_cpu, first);
  d0->router_read = d0->mask_read = true;
  // One answer with another CPU id, then the unit's own again, as an answer meant for
  // another unit that came late on a busy line: no change at all, and the stray is not
  // remembered as half of a change.
  apply_version_answer(*d0, answer(0x30));
  apply_version_answer(*d0, answer(0x10));
  apply_version_answer(*d0, answer(0x30));
  EXPECT_EQ(short_cpu(*d0), first);
  EXPECT_EQ(main_modem_guard().port_cpu, first);
  EXPECT_EQ(journal_count("IDENTITY CHANGED"), 0);
  EXPECT_EQ(journal_count("IDENTITY UNCONFIRMED "), 2);
  EXPECT_TRUE(d0->router_read && d0->mask_read);
  // Another unit, no port switch seen: two identifications in a row agree.
  apply_version_answer(*d0, answer(0x30));
  EXPECT_EQ(journal_count("IDENTITY CHANGED on the main port"), 1);
  EXPECT_NE(short_cpu(*d0), first);
  EXPECT_FALSE(d0->router_read || d0->mask_read);

  d0->ultrasound_read = d0->router_read = d0->zones_read = true;
  d0->router_write_pending = d0->control_write_pending = true;
  d0->mark_stale("port pts/9 opened, the last one opened was pts/3");
  EXPECT_TRUE(main_modem_guard().port_cpu.empty());
  EXPECT_FALSE(d0->ultrasound_read || d0->router_read || d0->zones_read);
  EXPECT_FALSE(d0->router_write_pending || d0->control_write_pending);
  EXPECT_FALSE(d0->radio_block.answered);
  std::string reason;
  EXPECT_FALSE(bound_unit_check(d0, false, reason));
  EXPECT_EQ(reason, "the bound unit has not reported its cpu id since the port changed");
  EXPECT_EQ(events_logged("record of device 0 marked STALE - port pts/9 opened, the last one opened was pts/3"), 1);

  apply_version_answer(*d0, answer(0x10));
  EXPECT_FALSE(d0->stale_mark);
  EXPECT_EQ(journal_count("IDENTITY CHANGED"), 1);
  EXPECT_EQ(main_modem_guard().port_cpu, first);
}

// Another unit behind the port the operator chose (the port came back under its name with
// another modem behind it): the operator is asked once per unit, and no write reaches the
// port until the unit is taken or the chosen one answers again; reads still go. A port
// chosen anew takes whatever answers there.
TEST_F(main_modem_guard_test, another_unit_behind_the_chosen_port_takes_no_write_until_taken) {
  int asked = 0;
  foreign_unit_hook() = [&] { ++asked; };
  auto misc_writes = [&] {
    drain();
    return accepted(kPortUnit, tessaro::protocol::kRegMisc).size();
  };
  identified(0x10);
  ASSERT_TRUE(erase_map(*d0, false, 0, nullptr, 0));
  EXPECT_EQ(misc_writes(), 1u);
  const std::string first = short_cpu(*d0);
  identified(0x20);  // the open port changed unit by itself: followed, nobody asked
  EXPECT_FALSE(foreign_unit_on_main_port());
  identified(0x10);
  EXPECT_EQ(asked, 0);

  main_port_reopened();
  identified(0x30);
  identified(0x30);  // the same newcomer again: asked once
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(foreign_unit_on_main_port());
  EXPECT_EQ(foreign_unit_text(), "A different modem answers on the port: CPU id " + short_cpu(*d0) + ", type " +
                                     std::to_string(kModemType) + " (it was CPU id " + first + ", type " +
                                     std::to_string(kModemType) + ")");
  d0->router_read = false;
  erase_map(*d0, false, 0, nullptr, 0);
  EXPECT_TRUE(read_router_params(*d0));
  EXPECT_EQ(misc_writes(), 1u) << "written to the other unit";
  EXPECT_TRUE(d0->router_read) << "the read goes";
  erase_map(*d0, false, 0, nullptr, 0);
  EXPECT_EQ(misc_writes(), 1u);
  ASSERT_EQ(panel.lines.size(), 1u) << "told once per unit";
  EXPECT_EQ(panel.lines[0].rfind("Not written: a different modem (CPU id " + short_cpu(*d0) + ")", 0), 0u)
      << panel.lines[0];

  main_port_reopened();
  identified(0x10);  // the chosen unit is back
  EXPECT_FALSE(foreign_unit_on_main_port());
  erase_map(*d0, false, 0, nullptr, 0);
  EXPECT_EQ(misc_writes(), 2u);

  main_port_reopened();
  identified(0x30);
  EXPECT_EQ(asked, 2);
  accept_foreign_unit();
  EXPECT_FALSE(foreign_unit_on_main_port());
  EXPECT_EQ(main_modem_guard().main_modem_cpu, short_cpu(*d0));
  erase_map(*d0, false, 0, nullptr, 0);
  EXPECT_EQ(misc_writes(), 3u);
  main_port_reopened();
  identified(0x10);  // the unit taken is the chosen one now
  EXPECT_TRUE(foreign_unit_on_main_port());

  main_port_chosen();
  main_port_reopened();
  identified(0x50);
  EXPECT_FALSE(foreign_unit_on_main_port());
  EXPECT_EQ(asked, 3);
  foreign_unit_hook() = nullptr;
}
