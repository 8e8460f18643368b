// The radio register block requests against the simulated network: each block read
// lands in its own settings set; a write sends the items of its block and settles the
// rows; a change that keeps failing is dropped at the attempt limit; the second (TX)
// block is blocked after two failed reads and re-blocked after a one-shot answer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/logs/events_log.h"
#include "base/util/mono_clock.h"
#include "devices/requests/radio_requests.h"
#include "devices/sim_request_fixture.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 4;   // type 47, variant 22, an IMU variant: two radio blocks
constexpr uint8_t kBeacon = 3;  // type 30
constexpr uint16_t kRegRadioBlock = 0x0102;
constexpr uint16_t kRegChipAddress = 0x1200;

// Values wrap at 256. The two blocks used below, 1 to 48 and 101 to 148, share no value, so a
// block stored in the wrong set cannot pass the comparison.
std::vector<uint8_t> counting(uint8_t first, size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i);
  return v;
}

// The events log of a day no other test writes, emptied: the lines (event, detail)
// written since.
class day_events {
 public:
  // The logger's clock is pinned to kDay, so that its entries go to the file removed here. An
  // object of this class must therefore exist before the code under test logs anything.
  day_events() {
    events_logger().now = [] { return kDay; };
    std::filesystem::remove(events_file_name(kDay));
  }
  // Only the clock override is taken back. The file stays on disk until the next object's
  // constructor removes it.
  ~day_events() { events_logger().now = {}; }
  // Each line is split at its first two commas and the field before the first one is discarded.
  // Later commas stay in the detail: "t,RADIO WRITE,dropped, device 3" gives "RADIO WRITE" and
  // "dropped, device 3". Lines with fewer than two commas are skipped.
  std::vector<std::pair<std::string, std::string>> lines() const {
    std::vector<std::pair<std::string, std::string>> found;
    std::istringstream in(testsupport::read_file(events_file_name(kDay)));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t event = line.find(',');
      const size_t detail = line.find(',', event + 1);
      if (event == std::string::npos || detail == std::string::npos) continue;
      found.emplace_back(line.substr(event + 1, detail - event - 1), line.substr(detail + 1));
    }
    return found;
  }

 private:
  static constexpr double kDay = 44000.5;  // 2020-06-18
};

}  // namespace

// Gives each test two devices: rovik, which has a second (TX) radio block, and beacon, which the
// write tests use. The tests queue a request with start() and let drain() carry it through to its
// finish, then check the settings sets and the marks on the device.
class radio_requests : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    rovik = add(kRovik, 47);
    rovik->variant = 22;
    beacon = add(kBeacon, 30);
  }

  // One run of a request whose device falls asleep while it waits: the exchange is
  // not made and the run fails.
  template <class Start>
  void run_failing(trobot_vodudoduz_parameters* d, Start start) {
    // The device is awake when the request is started and asleep only while the queue is drained,
    // so it is the run that fails and not the start. A failed assertion here leaves only this
    // helper; the calling test goes on.
    ASSERT_TRUE(start());
    d->sleeping = true;
    drain();
    d->sleeping = false;
  }

  // The block number serves as the slot, so the reads of block 0 and block 1 are separate items
  // that can wait in the queue together.
  trobot_async_cc1101_parameters_regs& reader(trobot_vodudoduz_parameters* d, uint8_t block) {
    return d->request_in_slot<trobot_async_cc1101_parameters_regs>(block);
  }
  // The block is passed twice: first as the slot, then to the item's constructor, which fixes the
  // block this writer sends to.
  trobot_async_write_cc1101_parameters_regs& writer(trobot_vodudoduz_parameters* d, uint8_t block) {
    return d->request_in_slot<trobot_async_write_cc1101_parameters_regs>(block, block);
  }

  trobot_vodudoduz_parameters* rovik = nullptr;
  trobot_vodudoduz_parameters* beacon = nullptr;
};

TEST_F(radio_requests, each_block_read_lands_in_its_own_set) {
  const auto main_block = counting(1, 48);
  const auto tx_block = counting(101, 48);
  sim.net.device(kRovik)->set_page(kRegRadioBlock, 0, main_block);
  sim.net.device(kRovik)->set_page(kRegRadioBlock, 1, tx_block);
  struct radio_rows : record_rows_stand_in {
    std::vector<uint8_t> applied;
    // Notes which set was handed to the rows, so that the test can check both that each block is
    // applied once and that block 0 comes first.
    void apply_radio_regs(trobot_vodudoduz_parameters&, const tradio_settings_set& s) override {
      applied.push_back(s.block_selector);
    }
  } rows;
  testsupport::plugged<record_rows_link> plug(device_links().rows, rows);
  const std::vector<uint8_t>& applied = rows.applied;
  rovik->mark_identification_unread();

  // Both reads are queued before the drain, so the answers of the two blocks have to be kept apart
  // within one pass of the queue.
  ASSERT_TRUE(reader(rovik, 0).start(&rovik->radio_block));
  ASSERT_TRUE(reader(rovik, 1).start(&rovik->radio_tx_block));
  drain();

  for (auto [set, bytes] :
       {std::pair{&rovik->radio_block, main_block}, std::pair{&rovik->radio_tx_block, tx_block}}) {
    SCOPED_TRACE(int(set->block_selector));
    EXPECT_TRUE(set->answered);
    EXPECT_TRUE(set->registers_read);
    EXPECT_EQ(std::memcmp(set->registers.data(), bytes.data(), 48), 0);
    EXPECT_EQ(set->registers[48], 0);  // the chip's block is 48 bytes long
  }
  EXPECT_EQ(applied, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(rovik->failed_exchanges, 0);
}

TEST_F(radio_requests, a_write_sends_the_items_of_its_block_and_settles_the_rows) {
  struct write_case {
    const char* name;
    bool address_only;
    std::map<uint8_t, uint32_t> items;
  };
  // The zero items come from the value-initialised record; only items 0, 1, 2 and 16 are given
  // values. The maps are compared whole, so an extra item fails the test too: 4 and 11 must not be
  // sent, and an address-only write may send nothing but 0 and 16.
  const write_case cases[] = {
      {"all items",
       false,
       {{0, 9},
        {1, 0x0201},
        {2, 5},
        {3, 0},
        {5, 0},
        {6, 0},
        {7, 0},
        {8, 0},
        {9, 0},
        {10, 0},
        {12, 0},
        {13, 0},
        {14, 0},
        {15, 0},
        {16, 0x123456}}},
      {"address only", true, {{0, 9}, {16, 0x123456}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good write clears these marks, so every case has to set them again; otherwise the second
    // case would pass on what the first one left behind.
    beacon->radio_tx_block.write_pending = beacon->radio_tx_block.rows_modified = true;
    // The row starts at 0 so that the value found after the write, the device's address 3, must
    // have been put there by the request.
    beacon->rows.device_address->set_value(0);
    beacon->rows.device_address->modified = beacon->radio_tx_block.tx_power_modified = true;
    beacon->map_upload_mark = beacon->kMapLoadRadio;
    struct map_upload : map_data_stand_in {
      // Text and step calls go into one list with different prefixes, which lets the test check
      // their order as well as their contents.
      std::vector<std::string> progress;
      void map_load_progress_text(trobot_vodudoduz_parameters&, const std::string& t) override {
        progress.push_back("text " + t);
      }
      void map_load_progress_step(trobot_vodudoduz_parameters&, const std::string& t) override {
        progress.push_back("step " + t);
      }
    } upload;
    testsupport::plugged<map_data_link> plug(device_links().map_data, upload);
    const std::vector<std::string>& progress = upload.progress;

    auto& w = writer(beacon, 1);
    // The flag holds for one write: it is set before start() and is expected to be false again
    // after the finish.
    w.address_only = c.address_only;
    radio_parameters_regs r{};
    r.item0_address = 9;
    r.item1 = 0x0201;
    r.item2 = 5;
    r.item16 = 0x123456;
    r.block = 7;  // the item's own block goes out
    ASSERT_TRUE(w.start(r, &beacon->radio_tx_block));
    // The write counts as in flight from start(), before the queue has sent anything, and the
    // count returns to 0 once it has finished.
    EXPECT_EQ(requests_state().writes_in_flight, 1);
    drain();

    EXPECT_TRUE(w.ok);
    EXPECT_EQ(sim.net.device(kBeacon)->registers().radio_items(1), c.items);
    EXPECT_FALSE(w.address_only);
    EXPECT_EQ(requests_state().writes_in_flight, 0);
    EXPECT_FALSE(beacon->radio_tx_block.write_pending);
    EXPECT_FALSE(beacon->radio_tx_block.rows_modified);
    EXPECT_FALSE(beacon->rows.device_address->modified);
    EXPECT_FALSE(beacon->radio_tx_block.tx_power_modified);
    // The row shows the address of the device that was written, 3, and not the 9 sent as item 0.
    EXPECT_EQ(beacon->rows.device_address->value(), kBeacon);
    EXPECT_EQ(beacon->map_upload_mark, 0u);
    EXPECT_EQ(progress, (std::vector<std::string>{"text radio settings", "step radio settings"}));
  }
}

// A write started while the block's previous write runs goes out after it: the device
// ends with the items written last, and both writes count in flight until they end.
TEST_F(radio_requests, a_write_started_during_a_run_goes_out_after_it) {
  auto& w = writer(beacon, 0);
  radio_parameters_regs first{};
  first.item0_address = 9;
  radio_parameters_regs newest{};
  newest.item0_address = 12;
  ASSERT_TRUE(w.start(first, &beacon->radio_block));
  // Dispatching and running the posted work by hand stops the first write between its work and its
  // finish. The second start() then meets an item that is still running, which a plain drain()
  // would not allow.
  get_async_queue()->dispatch();
  run_posted();
  EXPECT_TRUE(w.start(newest, &beacon->radio_block));
  drain();
  EXPECT_TRUE(w.ok);
  // Item 0 was 9 in the first record and 12 in the second; finding 12 shows that the newer record
  // was sent, and sent last.
  EXPECT_EQ(sim.net.device(kBeacon)->registers().radio_items(0).at(0), 12u);
  EXPECT_EQ(requests_state().writes_in_flight, 0);
}

TEST_F(radio_requests, a_paired_device_follows_a_good_write) {
  auto* partner = add(6, 30);
  struct routed_rows : record_rows_stand_in {
    std::vector<std::pair<int32_t, bool>> routed_writes;
    void write_routed_device_params(trobot_vodudoduz_parameters& d, bool force,
                                    bool ignore_sleeping) override {
      // The two flags are folded into one: it is true only for a call that does not force the
      // write and does ignore sleeping, so the pair {6, true} checks both.
      routed_writes.emplace_back(d.radio_address, !force && ignore_sleeping);
    }
  } rows;
  testsupport::plugged<record_rows_link> plug(device_links().rows, rows);
  const auto& routed_writes = rows.routed_writes;
  auto& w = writer(beacon, 0);
  // The follow-up names the partner and the value for its row: after the good write, device 6 gets
  // 3 as its paired address. The follow-up is used up by this, and its address goes back to 0.
  w.follow_up_address = 6;
  w.follow_up_value = kBeacon;
  ASSERT_TRUE(w.start(radio_parameters_regs{}, &beacon->radio_block));
  drain();
  EXPECT_EQ(partner->rows.address_of_paired_rovik->value(), kBeacon);
  EXPECT_TRUE(partner->rows.address_of_paired_rovik->modified);  // the partner writes it
  EXPECT_EQ(routed_writes, (std::vector<std::pair<int32_t, bool>>{{6, true}}));
  EXPECT_EQ(w.follow_up_address, 0);
}

TEST_F(radio_requests, a_write_that_keeps_failing_is_dropped_at_the_attempt_limit) {
  struct limit_case {
    int32_t limit;
    std::vector<int32_t> counts;  // failed-write count after each run
    std::vector<bool> pending;    // write-pending mark after each run
    size_t dropped_after;         // run after which the drop is logged (0: never)
  };
  // With a limit of 3 the failures count 1, 2, and the third reaches the limit: the change is
  // dropped, the mark cleared and the count set to 0, so the fourth run counts 1 again. A limit of
  // 0 means no limit, and the count just grows.
  const limit_case cases[] = {
      {3, {1, 2, 0, 1}, {true, true, false, true}, 3},
      {0, {1, 2, 3, 4}, {true, true, true, true}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    gparams().radio_write_max_attempts = c.limit;
    // A new object for each case empties the day's file, so the line counts below start from 0.
    day_events log;
    // A fresh set of block 0 clears the failure count and the marks of the case before.
    beacon->radio_block = tradio_settings_set{0};
    beacon->rows.device_address->set_value(kBeacon);
    auto& w = writer(beacon, 0);
    for (size_t run = 1; run <= c.counts.size(); ++run) {
      SCOPED_TRACE(run);
      // Each run stands for a change still waiting to be written. The mark has to be set again
      // because the drop in run 3 clears it.
      beacon->radio_block.write_pending = true;
      run_failing(beacon, [&] { return w.start(radio_parameters_regs{}, &beacon->radio_block); });
      EXPECT_EQ(beacon->radio_block.failed_writes, c.counts[run - 1]);
      EXPECT_EQ(beacon->radio_block.write_pending, c.pending[run - 1]);
      // The log line appears once, at the drop: with a limit of 3 there are 0 lines after runs 1
      // and 2, and 1 line after runs 3 and 4.
      EXPECT_EQ(log.lines().size(), c.dropped_after && run >= c.dropped_after ? 1u : 0u);
    }
    if (c.dropped_after) {
      const auto events = log.lines();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].first, "RADIO WRITE");
      EXPECT_EQ(events[0].second, "NOT applied after 3 attempts - dropped, device 3");
    }
    // A good write starts the count again.
    ASSERT_TRUE(w.start(radio_parameters_regs{}, &beacon->radio_block));
    drain();
    EXPECT_EQ(beacon->radio_block.failed_writes, 0);
  }
}

// The read's finish: the TX block is no longer asked after two failed reads in a row,
// and a one-shot read re-blocks it under the manual policy.
TEST_F(radio_requests, the_tx_block_is_blocked_after_two_failures_and_after_a_one_shot_answer) {
  struct read_case {
    const char* name;
    uint8_t block;
    bool policy_auto;
    std::vector<bool> answers;  // outcome of each read, in order
    bool blocked;
    const char* journal_part;  // nullptr: nothing journalled
  };
  // Blocking needs two failures in a row: in the last TX case the answer in between starts the
  // count again, so the failures count 1, 0, 1. That case uses the automatic policy because under
  // the manual one the answer itself would block the set. The main block is never blocked,
  // whatever its reads bring.
  const read_case cases[] = {
      {"TX one-shot answered, manual",
       1,
       false,
       {true},
       true,
       "RADIO-TX BLOCK of 4: one-shot read OK - values shown, block re-blocked (policy manual)"},
      {"TX one-shot answered, auto", 1, true, {true}, false, nullptr},
      {"main block one-shot answered, manual", 0, false, {true}, false, nullptr},
      {"TX fails once", 1, false, {false}, false, nullptr},
      {"TX fails twice",
       1,
       false,
       {false, false},
       true,
       "RADIO-TX BLOCK of 4: 2 reads failed in a row - NOT asked any more (the unit switches to the stream "
       "profile on this read and goes deaf)"},
      {"TX fails, answers, fails", 1, true, {false, true, false}, false, nullptr},
      {"main block fails three times", 0, false, {false, false, false}, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gparams().radio_tx_auto_read = c.policy_auto;
    journal.clear();
    tradio_settings_set& set = c.block ? rovik->radio_tx_block : rovik->radio_block;
    // A new set drops the failure count and blocked mark of the previous case. One-shot is then
    // set for every case, the main block's too, which shows that it leads to blocking only on the
    // TX block.
    set = tradio_settings_set{c.block};
    set.one_shot = true;
    auto& r = reader(rovik, c.block);
    for (bool answered : c.answers) {
      if (answered) {
        ASSERT_TRUE(r.start(&set));
        drain();
      } else {
        run_failing(rovik, [&] { return r.start(&set); });
      }
    }
    EXPECT_EQ(set.blocked, c.blocked);
    if (c.blocked) {
      EXPECT_FALSE(set.one_shot);
    }
    if (c.journal_part) {
      ASSERT_EQ(journal.size(), 1u);
      EXPECT_EQ(journal[0], c.journal_part);
    } else {
      // The streamed part is evaluated only when the check fails, so front() is never called on an
      // empty journal.
      EXPECT_TRUE(journal.empty()) << journal.front();
    }
  }
}

TEST_F(radio_requests, identification_decides_the_one_shot_read_of_the_tx_block) {
  struct decision_case {
    const char* name;
    uint8_t type;
    bool policy_auto;
    bool read_before;
    bool blocked_before;
    bool blocked;
    bool one_shot;
    bool journalled;
  };
  // One-shot starts as true in every case. False afterwards means the call cleared it, while the
  // last case's true is just the preset left alone on a device without a TX block. The journal
  // tells these apart: it gets a line only when a read is armed.
  const decision_case cases[] = {
      {"manual, never read: one read armed", 47, false, false, false, false, true, true},
      {"manual, read before: blocked", 47, false, true, false, true, false, false},
      {"auto, blocked: unblocked", 47, true, true, true, false, false, false},
      {"no TX block on this device: untouched", 30, false, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gparams().radio_tx_auto_read = c.policy_auto;
    journal.clear();
    // All cases reuse device 20, so its type, variant and TX set are written anew each time.
    // Nothing is queued here; only the decision is checked.
    auto* d = list.device(20);
    d->type_code = c.type;
    d->variant = 22;
    d->radio_tx_block = tradio_settings_set{1};
    d->radio_tx_block.registers_read = c.read_before;
    d->radio_tx_block.blocked = c.blocked_before;
    d->radio_tx_block.failed_reads = 1;
    d->radio_tx_block.one_shot = true;
    d->radio_tx_block_one_shot();
    EXPECT_EQ(d->radio_tx_block.blocked, c.blocked);
    EXPECT_EQ(d->radio_tx_block.one_shot, c.one_shot);
    EXPECT_EQ(journal.size(), c.journalled ? 1u : 0u);
    if (c.journalled) {
      EXPECT_EQ(journal[0],
                "RADIO-TX BLOCK of 20: ONE-SHOT read at identification (the stream rows are on the "
                "top level; re-blocks after the answer)");
    }
  }
}

TEST_F(radio_requests, the_operator_arms_one_read_of_a_blocked_tx_block) {
  gparams().radio_tx_auto_read = false;
  struct named : record_rows_stand_in {
    // The journal line names the device by this text, so it reads "Rovik 4" here, where the other
    // tests expect the bare number.
    std::string display_name(const trobot_vodudoduz_parameters&) override { return "Rovik 4"; }
  } rows;
  testsupport::plugged<record_rows_link> plug(device_links().rows, rows);
  EXPECT_FALSE(rovik->tx_block_operator_read());  // not blocked: nothing to arm
  rovik->radio_tx_block.blocked = true;
  // Two failures are what blocks the set. The operator's request has to clear the count as well as
  // the mark, so that the armed read has two attempts of its own.
  rovik->radio_tx_block.failed_reads = 2;
  EXPECT_TRUE(rovik->tx_block_operator_read());
  EXPECT_FALSE(rovik->radio_tx_block.blocked);
  EXPECT_TRUE(rovik->radio_tx_block.one_shot);
  EXPECT_EQ(rovik->radio_tx_block.failed_reads, 0);
  // One line for two calls: the refused first call journals nothing.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0],
            "RADIO-TX BLOCK of Rovik 4: ONE-SHOT read requested by the operator (stream group "
            "expanded); re-blocks after the answer or after 2 failures (policy manual)");
}

TEST_F(radio_requests, a_new_chip_address_is_set_and_the_blocks_are_read_again_later) {
  auto& w = beacon->request<trobot_async_write_cc1101_address>();
  ASSERT_TRUE(w.start(77));
  drain();
  const auto written = sim.net.device(kBeacon)->get_register(kRegChipAddress);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[0], 77);
  // A good write sets the deadline for reading the blocks again about 10 seconds ahead; the 1
  // second tolerance covers the time between the finish and this check.
  EXPECT_NEAR(beacon->reread_deadline, mono_now() + 10.0, 1.0);
  EXPECT_TRUE(boxes.empty());

  // Cleared so that the failing write can be seen to leave it alone: it shows an error box and
  // schedules no new read.
  beacon->reread_deadline = 0;
  run_failing(beacon, [&] { return w.start(78); });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error setup radio address"}));
  EXPECT_EQ(beacon->reread_deadline, 0);
}
