/*
 * Checks the modem's submap flags, the request monitor, the file transfer jobs and the state that
 * schedules data writes and reads. The timed objects take their clock as a function, so the tests
 * move time by changing a local variable and never wait. Each operation is followed by checks of
 * the state it leaves, so the order of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/device_helpers/shared_objects.h"

namespace {
// The clock counts in days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;
}

TEST(shared_objects, modem_submap_mode_and_variant_flags) {
  // The map data's submaps and the device list's commands to device 0.
  struct modem_peers : vz::modem_submaps, vz::modem_commands {
    int submaps = 1;
    std::vector<std::vector<uint8_t>> sent;
    int submap_count() override { return submaps; }
    // Puts the command code in front of the payload, so a recorded {21, 1} is command 21 with the
    // single byte 1.
    bool send_misc_command(uint8_t code, const std::vector<uint8_t>& payload) override {
      sent.push_back(payload);
      sent.back().insert(sent.back().begin(), code);
      return true;
    }
  } peers;
  vz::tmodem modem;
  modem.submaps = &peers;
  modem.commands = &peers;
  int& submaps = peers.submaps;
  modem.submap_mode = true;
  EXPECT_FALSE(modem.submap_mode_on());  // one submap
  submaps = 2;
  EXPECT_TRUE(modem.submap_mode_on());
  modem.submap_mode = false;
  EXPECT_FALSE(modem.submap_mode_on());

  // Bit 0x04 carries the mode. 0x0F has it, so 0x10 comes back as 0x14; 0x0B lacks it, so it is
  // cleared from 0xFF, giving 0xFB.
  modem.set_from_router_flags(0x0F);
  EXPECT_TRUE(modem.submap_mode);
  EXPECT_EQ(modem.router_flags_with_mode(0x10), 0x14u);
  modem.set_from_router_flags(0x0B);
  EXPECT_EQ(modem.router_flags_with_mode(0xFF), 0xFBu);

  const auto& sent = peers.sent;
  // A command goes out only when bit 0 is set and bit 1 is clear, so 3, 2 and 0 send nothing. 0x81
  // counts as 1 and sends again, even though the value has not changed.
  for (uint8_t v : {3, 2, 0}) modem.apply_variant_flags(v);
  EXPECT_TRUE(sent.empty());
  modem.apply_variant_flags(1);
  modem.apply_variant_flags(0x81);  // only bits 0 and 1 count
  EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{21, 1}, {21, 1}}));
}

TEST(shared_objects, request_monitor) {
  double now = 45000;
  vz::trequest_mon mon([&] { return now; });
  int called = 0;
  void* seen = nullptr;
  int token = 0;

  // A fresh monitor: nothing pending, answers change nothing, the check does nothing.
  EXPECT_EQ(mon.pending_id(), -1);
  mon.note_answer(0, 1, 1);
  mon.set_callback([&](void* d) { ++called, seen = d; }, &token);
  now += 100 * kSecond;
  mon.check_timeout();
  EXPECT_EQ(called, 0);

  // Address 7, id 4096 and a limit of 5 seconds, counted from the current clock.
  mon.start(7, 4096, 5);
  EXPECT_EQ(mon.pending_id(), 4096);
  EXPECT_TRUE(mon.is_waiting(7));
  EXPECT_TRUE(mon.may_continue(7));
  EXPECT_FALSE(mon.is_waiting(8));
  mon.note_answer(8, 1, 1);  // another device: ignored
  EXPECT_TRUE(mon.may_continue(7));
  // The two flags act separately: a 0 in the last argument is not needed to stop the waiting, but
  // a 0 in the middle one already forbids continuing. The answer 1, 0 then ends the wait, yet the
  // request stays pending and still runs into its timeout below.
  mon.note_answer(7, 0, 1);
  EXPECT_TRUE(mon.is_waiting(7));
  EXPECT_FALSE(mon.may_continue(7));
  mon.note_answer(7, 1, 0);
  EXPECT_FALSE(mon.is_waiting(7));

  now += 4 * kSecond;
  mon.check_timeout();
  EXPECT_EQ(called, 0);  // before the deadline
  now += 2 * kSecond;
  mon.check_timeout();
  EXPECT_EQ(called, 1);  // past it: called with the user data, then cleared
  EXPECT_EQ(seen, &token);
  EXPECT_EQ(mon.pending_id(), -1);
  mon.check_timeout();
  EXPECT_EQ(called, 1);

  // Cancel needs both the address and the id.
  mon.start(7, 12, 5);
  mon.cancel(7, 13);
  EXPECT_EQ(mon.pending_id(), 12);
  mon.cancel(7, 12);
  EXPECT_EQ(mon.pending_id(), -1);
}

TEST(shared_objects, request_monitor_callback_cannot_reenter_the_check) {
  double now = 45000;
  vz::trequest_mon mon([&] { return now; });
  int called = 0;
  mon.start(3, 1, 1);
  mon.set_callback(
      [&](void*) {
        ++called;
        // The clock is still past the deadline here, so without a guard this call would run the
        // callback again and recurse.
        mon.check_timeout();  // as if window messages ran the timer again
      },
      nullptr);
  now += 2 * kSecond;
  mon.check_timeout();
  EXPECT_EQ(called, 1);
}

namespace {
// A job that answers with a fixed length, where 0 means no reply. The updates go to a vector
// outside the job, since the job itself is owned by the transfers.
struct fake_job : vz::tfile_transfer {
  int reply_len;
  std::vector<double>* updates;
  fake_job(int r, std::vector<double>* u) : reply_len(r), updates(u) {}
  void update(double now) override { updates->push_back(now); }
  int handle(const uint8_t*, int, uint8_t* reply, int) override {
    if (reply_len) reply[0] = uint8_t(reply_len);
    return reply_len;
  }
};
}  // namespace

TEST(shared_objects, file_transfers) {
  double now = 45000.5;
  vz::tfile_transfers transfers([&] { return now; });
  uint8_t req[2048] = {}, reply[2048] = {};
  EXPECT_EQ(transfers.handle_datagram(req, 2048, reply, 2048), 0);  // no jobs: no reply
  transfers.tick();

  std::vector<double> updates;
  transfers.jobs.push_back(std::make_unique<fake_job>(0, &updates));
  transfers.jobs.push_back(std::make_unique<fake_job>(9, &updates));
  transfers.jobs.push_back(std::make_unique<fake_job>(4, &updates));
  // The first job returns 0 and is passed over, and the second answers with 9. The third would
  // write 4, so the 9 in reply[0] shows that it did not overwrite the answer.
  EXPECT_EQ(transfers.handle_datagram(req, 2048, reply, 2048), 9);  // the first that replies
  EXPECT_EQ(reply[0], 9);
  transfers.tick();
  EXPECT_EQ(updates, (std::vector<double>{now, now, now}));
}

TEST(shared_objects, data_state_write_and_read) {
  double now = 45000;
  vz::tdata_state s([&] { return now; });
  EXPECT_FALSE(s.write_due());
  // Due at second 2. The second request, at 1.9, moves that to 3.9, so the check at 3.8 fails and
  // the one at 4.0 succeeds.
  s.request_write(2);
  now += 1.9 * kSecond;
  EXPECT_FALSE(s.write_due());
  s.request_write(2);  // a later change moves the deadline
  now += 1.9 * kSecond;
  EXPECT_FALSE(s.write_due());
  now += 0.2 * kSecond;
  EXPECT_TRUE(s.write_due());
  s.write_started();
  EXPECT_FALSE(s.write_due());
  s.write_done(false);  // a failed write is due again at once
  EXPECT_TRUE(s.write_due());
  s.write_started();
  s.write_done(true);
  EXPECT_FALSE(s.write_due());
  EXPECT_EQ(s.write_state(), 0);

  // A change during a write makes the next write due after its deadline; the running
  // write's completion changes nothing.
  s.request_write(2);
  now += 3 * kSecond;
  s.write_started();
  s.request_write(2);
  s.write_done(true);
  EXPECT_EQ(s.write_state(), 1);
  EXPECT_FALSE(s.write_due());
  now += 3 * kSecond;
  EXPECT_TRUE(s.write_due());

  struct read_case {
    int before;
    bool ok;
    int after;
  };
  // State 1 is a read requested and 2 a read running. A failure leaves either one requested again,
  // and a completion with nothing requested stays at 0.
  const read_case reads[] = {{1, true, 0}, {2, true, 0}, {2, false, 1}, {1, false, 1}, {0, false, 0}};
  for (const auto& c : reads) {
    SCOPED_TRACE(testing::Message() << c.before << (c.ok ? " ok" : " failed"));
    vz::tdata_state r([&] { return now; });
    if (c.before >= 1) r.request_read();
    if (c.before == 2) r.read_started();
    r.read_done(c.ok);
    EXPECT_EQ(r.read_state(), c.after);
    EXPECT_EQ(r.read_due(), c.after == 1);
  }
}
