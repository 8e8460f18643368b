// The whole-device reads and writes against the simulated network through the library
// and the queue: a write of changed blocks queues exactly the blocks that hold waiting
// rows, in order, and the device receives exactly those writes; a read's answer that
// arrives while a write of its block waits (or waits for its retry) leaves the operator's values
// alone; a write committed while the link is down goes out once it is up; a block
// read from one unit is not written to another.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/polling/poll_request_items.h"
#include "devices/records/device_state.h"
#include "devices/requests/block_requests.h"
#include "devices/link_fakes.h"
#include "devices/sim_request_fixture.h"
#include "tessaro.h"
#include "wire/registers.h"

using namespace vz;
using namespace tessaro::protocol;

namespace {

constexpr uint8_t kRovik = 4;

// The operator's change of a row, confirmed for writing.
template <class Row, class V>
void change(Row* row, V value) {
  row->user_edit = true;
  row->set_value(value);
  row->user_edit = false;
  row->mark_for_write();
}

struct counting_settings_file : settings_file_link {
  void rewrite_settings_file() override { ++rewrites; }
  int rewrites = 0;
};

// The register group a write went to (the IMU block's parts count as one).
uint16_t block_of(uint16_t reg) { return reg >= kRegImuMain && reg <= kRegImuTable0 + kImuTables ? kRegImuMain : reg; }

}  // namespace

class block_operations : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    modem_version_success();
    saved_settings_ = settings_file();
    settings_file() = &settings;
    trobot_vodudoduz_parameters& modem = *list.device(0);
    modem.type_code = 48, modem.firmware_major = 8, modem.firmware_minor = 47, modem.active = true;
    modem.version_known = true;  // the modem's version answer came
    d = add(kRovik, 57, 8, 47);  // a lumetor-4 mobile beacon: every block of its own
    d->set_init_confirmed(true);
    d->radio_block.mark_answered();
    d->cpu_id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Its blocks as the device has them.
    ASSERT_TRUE(read_all_blocks(*d));
    drain();
    d->radio_block.mark_answered();  // the radio block's read belongs to the network blocks
    ASSERT_TRUE(read_control_block());
  }
  void TearDown() override {
    settings_file() = saved_settings_;
    sim_request_test::TearDown();
  }
  // The rows are as the device last said (between cases).
  void unmodify_all() {
    for (auto* row : {static_cast<tvodudoduz_parameter*>(d->rows.height),
                      static_cast<tvodudoduz_parameter*>(d->rows.abs_calibration_on)})
      row->set_modified_as(false, false), row->marked_for_write = false;
  }
  // The blocks the polling tick would read: control always, IMU after its write.
  bool read_control_block() {
    d->request<trobot_async_control_params_read>().start();
    if (!d->imu_read) read_imu_params(*d);
    drain();
    return d->ultrasound_read && d->ekf_read && d->control_read && d->imu_read;
  }
  // The blocks the device received writes of since `before`, in order.
  std::vector<uint16_t> writes_since(size_t before) {
    std::vector<uint16_t> blocks;
    for (const auto& rq : sim.net.requests_since(before)) {
      const uint8_t fn = rq.function & ~0x20;
      if (rq.address != kRovik || (fn != 0x10 && fn != 0x11)) continue;
      const uint16_t b = block_of(rq.reg);
      if (blocks.empty() || blocks.back() != b) blocks.push_back(b);
    }
    return blocks;
  }

  trobot_vodudoduz_parameters* d = nullptr;
  counting_settings_file settings;

 private:
  settings_file_link* saved_settings_ = nullptr;
};

TEST_F(block_operations, changed_rows_write_exactly_their_blocks) {
  struct write_case {
    const char* name;
    std::function<void(tdevice_rows&)> edit;
    std::vector<changed_block> plan;
    std::vector<uint16_t> received;  // sorted
    int settings_rewrites;
  };
  const write_case cases[] = {
      {"ultrasound and IMU rows", [](tdevice_rows& r) { change(r.duty, 33), change(r.imu_mode, 1); },
       {changed_block::ultrasound, changed_block::imu}, {kRegUltrasoundSettings, kRegImuMain}, 0},
      {"a control row", [](tdevice_rows& r) { change(r.status_led, 1 - r.status_led->value()); },
       {changed_block::control}, {kRegControl}, 0},
      {"an EKF row", [](tdevice_rows& r) { change(r.predict_max_cycles, 17); }, {changed_block::ekf}, {kRegFilter}, 0},
      {"a debug write register (no Write button needed)",
       [](tdevice_rows& r) {
         r.write_int_regs[3]->user_edit = true;
         r.write_int_regs[3]->set_value(1234);
         r.write_int_regs[3]->user_edit = false;
       },
       {changed_block::debug_registers}, {kRegDebug}, 0},
      {"only the absolute calibration: no device block", [](tdevice_rows& r) { change(r.abs_calibration_on, 1); },
       {changed_block::abs_calibration}, {}, 1},
      {"a routed row goes through the network blocks", [](tdevice_rows& r) { change(r.height, 2.5); },
       {changed_block::routed}, {kRegRoutedDevice}, 0},
      {"every block at once, in order",
       [](tdevice_rows& r) {
         change(r.imu_mode, 2), change(r.predict_max_cycles, 9), change(r.duty, 40);
         change(r.status_led, 1 - r.status_led->value());
       },
       {changed_block::ultrasound, changed_block::ekf, changed_block::control, changed_block::imu},
       {kRegUltrasoundSettings, kRegFilter, kRegControl, kRegImuMain}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.rewrites = 0;
    c.edit(d->rows);
    EXPECT_EQ(changed_blocks_plan(*d), c.plan);
    const size_t before = sim.net.request_count();
    write_changed_blocks(*d);
    write_changed_blocks(*d);  // again before any answer: each block is queued once
    drain();
    std::vector<uint16_t> received = writes_since(before);
    EXPECT_EQ(received.size(), std::set<uint16_t>(received.begin(), received.end()).size());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, c.received);
    EXPECT_EQ(settings.rewrites, c.settings_rewrites);
    // Written blocks are no longer waiting; the network blocks' rows still are.
    const auto left = changed_blocks_plan(*d);
    for (changed_block b : left) EXPECT_EQ(b, changed_block::routed) << changed_block_name(b);
    unmodify_all();
    ASSERT_TRUE(read_control_block());  // the IMU write asks for a re-read
  }
}

// The control block goes out only after the radio block's answer: the rows wait.
TEST_F(block_operations, a_control_write_waits_for_the_radio_block) {
  d->radio_block.mark_unanswered();
  change(d->rows.status_led, 1 - d->rows.status_led->value());
  const size_t before = sim.net.request_count();
  write_changed_blocks(*d);
  drain();
  EXPECT_TRUE(writes_since(before).empty());
  EXPECT_TRUE(d->rows.status_led->pending_write());
  d->radio_block.mark_answered();
  write_changed_blocks(*d);
  drain();
  EXPECT_EQ(writes_since(before), std::vector<uint16_t>{kRegControl});
  EXPECT_FALSE(d->rows.status_led->pending_write());
}

TEST_F(block_operations, uwb_units_write_only_their_alarm_rows) {
  d->hardware_code |= 0x20;
  change(d->rows.duty, 21);
  EXPECT_TRUE(changed_blocks_plan(*d).empty());
  change(d->rows.turn_on_alarm_distance, 1.5);
  EXPECT_EQ(changed_blocks_plan(*d), std::vector<changed_block>{changed_block::uwb});
}

TEST_F(block_operations, a_radio_profile_change_takes_over_the_radio_rows) {
  d->rows.radio_profile->user_edit = true;
  d->rows.radio_profile->set_modified(true);
  d->rows.radio_profile->user_edit = false;
  change(d->rows.own_tx_power_db, 5);
  const auto plan = changed_blocks_plan(*d);
  EXPECT_NE(std::find(plan.begin(), plan.end(), changed_block::radio_rows), plan.end());
  EXPECT_FALSE(mark_radio_rows_for_write(*d, true));
  EXPECT_FALSE(d->rows.own_tx_power_db->modified);
}

// The device answers a read made before the operator's write: the rows keep the values
// the write carries, and the device ends with them.
TEST_F(block_operations, an_answer_while_the_write_waits_is_ignored) {
  change(d->rows.duty, 44);
  auto& read = d->request<trobot_async_ultrasound_parameters_read>();
  read.record.settings_version = ultrasound_block_variant(*d, list.device(0));
  ASSERT_TRUE(read.start_mode(false));
  ASSERT_TRUE(write_ultrasound_params(*d));
  drain();
  EXPECT_EQ(d->rows.duty->value(), 44);
  EXPECT_FALSE(d->rows.duty->modified);
  // What the device holds now.
  d->rows.duty->set_value(1);
  ASSERT_TRUE(read_ultrasound_params(*d));
  drain();
  EXPECT_EQ(d->rows.duty->value(), 44);
}

// The blocks whose committed write may have to wait for a retry, each with one of its
// rows, the operator's value for it, its write (the polling tick's retry calls the same),
// its pending flag and a read of it that leaves the block's read flag as it is (as the
// read-back after a failed write, or another read that was already under way).
// One row of any kind, as the cases below use it.
struct row_handle {
  std::function<int()> get;
  std::function<void(int)> edit;  // the operator's change, confirmed for writing
  std::function<void(int)> put;   // a value as a read would leave it
  std::function<bool()> modified;
  std::string caption;
};
template <class Row>
row_handle handle(Row* row) {
  return {[row] { return int(row->value()); }, [row](int v) { change(row, v); }, [row](int v) { row->set_value(v); },
          [row] { return row->modified; }, ml_string(row->caption_id)};
}

struct retried_block {
  const char* name;
  std::function<row_handle(tdevice_rows&)> row;
  int value;
  uint16_t reg;
  bool (*write)(trobot_vodudoduz_parameters&);
  bool trobot_vodudoduz_parameters::*pending;
  std::function<void(trobot_vodudoduz_parameters&)> read;
};

std::vector<retried_block> retried_blocks() {
  return {
      {"ultrasound", [](tdevice_rows& r) { return handle(r.duty); }, 44, kRegUltrasoundSettings,
       &write_ultrasound_params, &trobot_vodudoduz_parameters::ultrasound_write_pending,
       [](trobot_vodudoduz_parameters& d) {
         auto& read = d.request<trobot_async_ultrasound_parameters_read>();
         read.record.settings_version = ultrasound_block_variant(d, device0_of(d));
         read.start_mode(false);
       }},
      {"EKF", [](tdevice_rows& r) { return handle(r.predict_max_cycles); }, 17, kRegFilter,
       &write_ekf_params, &trobot_vodudoduz_parameters::ekf_write_pending,
       [](trobot_vodudoduz_parameters& d) { d.request<trobot_async_ekf_parameters_read>().start(); }},
      {"control", [](tdevice_rows& r) { return handle(r.status_led); }, -1, kRegControl,
       &write_control_params, &trobot_vodudoduz_parameters::control_write_pending,
       [](trobot_vodudoduz_parameters& d) { d.request<trobot_async_control_params_read>().start(); }},
      {"IMU", [](tdevice_rows& r) { return handle(r.imu_pid_settling_time); }, 23, kRegImuMain,
       [](trobot_vodudoduz_parameters& d) { return write_imu_params(d, 0); },
       &trobot_vodudoduz_parameters::imu_write_pending,
       [](trobot_vodudoduz_parameters& d) { d.request<trobot_async_imu_params_read>().start(); }},
  };
}

// The operator's value of a case: -1 flips a switch row.
int edited_value(const retried_block& b, const row_handle& row) { return b.value >= 0 ? b.value : 1 - row.get(); }

// The operator's edit of the block's row written into a silent link: the write goes
// unanswered and waits for its retry. False when it does not wait.
template <class Silent>
bool leave_waiting(trobot_vodudoduz_parameters& d, const retried_block& b, const row_handle& row, Silent silent_step) {
  row.edit(edited_value(b, row));
  if (!b.write(d)) return false;
  silent_step();
  return d.*b.pending;
}

// A write that meets a silent link leaves the block's rows waiting for the retry; a read
// of the block answered meanwhile (the read-back after the failure) leaves the operator's
// value in the row, so that the retry takes it to the device and the device ends with it.
TEST_F(block_operations, a_write_that_met_a_silence_keeps_the_edit_for_its_retry) {
  for (const retried_block& b : retried_blocks()) {
    SCOPED_TRACE(b.name);
    const row_handle row = b.row(d->rows);
    const int value = edited_value(b, row);
    row.edit(value);
    ASSERT_TRUE(b.write(*d));
    run_once_silent();  // the write goes unanswered
    b.read(*d);
    drain();            // the reads bring the device's old value
    EXPECT_EQ(row.get(), value);
    EXPECT_TRUE(row.modified());
    ASSERT_TRUE((*d).*b.pending);
    ASSERT_TRUE(b.write(*d));  // the polling tick's retry
    drain();
    EXPECT_FALSE((*d).*b.pending);
    EXPECT_FALSE(row.modified());
    row.put(value == 1 ? 0 : 1);
    b.read(*d);  // what the device holds now
    drain();
    EXPECT_EQ(row.get(), value);
  }
}

// An edit made while the block's write is on the line (its data taken, its answer not yet
// in) is no part of that write: the write's success leaves the row waiting, the commit
// that follows the edit takes it to the device, and the device ends with it. Before, the
// answer cleared every row of the block and the later edit was never written.
TEST_F(block_operations, an_edit_made_while_its_blocks_write_is_on_the_line_is_written_after_it) {
  for (const retried_block& b : retried_blocks()) {
    SCOPED_TRACE(b.name);
    const row_handle row = b.row(d->rows);
    const int first = edited_value(b, row);
    row.edit(first);
    ASSERT_TRUE(b.write(*d));
    get_async_queue()->dispatch();  // the write goes out with the first value
    const int second = b.value >= 0 ? first + 1 : 1 - first;
    row.edit(second);
    drain();  // the first write's answer
    EXPECT_EQ(row.get(), second);
    EXPECT_TRUE(row.modified()) << "the later edit still waits for its write";
    const size_t before = sim.net.request_count();
    d->write_changed_blocks();  // the commit a second after the last change
    drain();
    EXPECT_EQ(writes_since(before), std::vector<uint16_t>{block_of(b.reg)});
    EXPECT_FALSE(row.modified());
    row.put(first);
    b.read(*d);  // what the device holds now
    drain();
    EXPECT_EQ(row.get(), second);
  }
}

// A write waiting for its retry when the device answers with another identity (here another
// firmware) is dropped, as the blocks are read afresh for what the device is now; the
// operator is told in the message list which edits were not written, and nothing goes out.
TEST_F(block_operations, a_waiting_write_dropped_by_a_new_identity_is_told) {
  testsupport::left_panel_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  for (const retried_block& b : retried_blocks()) {
    // The EKF write is kept: it waits for the block's read and goes out to the same unit.
    if (b.pending == &trobot_vodudoduz_parameters::ekf_write_pending) continue;
    SCOPED_TRACE(b.name);
    messages.lines.clear();
    const row_handle row = b.row(d->rows);
    ASSERT_TRUE(leave_waiting(*d, b, row, [this] { run_once_silent(); }));
    const size_t before = sim.net.request_count();
    versions_and_id newer{};
    newer.device_type = 57, newer.fw_major = 8, newer.fw_minor = 48;
    std::copy(d->cpu_id.begin(), d->cpu_id.end(), newer.cpu_id);
    apply_version_answer(*d, newer);
    EXPECT_FALSE((*d).*b.pending);
    EXPECT_FALSE(row.modified());
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_NE(messages.lines[0].find("not written (" + row.caption), std::string::npos) << messages.lines[0];
    EXPECT_NE(messages.lines[0].find("another identity"), std::string::npos) << messages.lines[0];
    d->set_init_confirmed(true);
    drain();
    EXPECT_TRUE(writes_since(before).empty());
    // Back as it was, every block read, for the next case.
    newer.fw_minor = 47;
    apply_version_answer(*d, newer);
    EXPECT_EQ(messages.lines.size(), 1u) << "nothing waited the second time";
    d->set_init_confirmed(true);
    ASSERT_TRUE(read_all_blocks(*d));
    drain();
    d->radio_block.mark_answered();
    ASSERT_TRUE(read_control_block());
  }
}

// A write waiting for its retry when its device leaves (the port lost or changed, the link
// gone: every device is made inactive) cannot go out any more: the operator is told which
// edit was not written, once, and a device with nothing waiting says nothing.
TEST_F(block_operations, a_waiting_write_of_a_device_that_leaves_is_told) {
  testsupport::left_panel_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  const retried_block b = retried_blocks().front();  // a copy: the list is made afresh
  const row_handle row = b.row(d->rows);
  ASSERT_TRUE(leave_waiting(*d, b, row, [this] { run_once_silent(); }));
  const size_t before = sim.net.request_count();
  list.deactivate_all();
  EXPECT_FALSE((*d).*b.pending);
  ASSERT_EQ(messages.lines.size(), 1u) << "one message, for the one device with an edit waiting";
  EXPECT_NE(messages.lines[0].find("not written (" + row.caption), std::string::npos) << messages.lines[0];
  EXPECT_NE(messages.lines[0].find("no longer present"), std::string::npos) << messages.lines[0];
  drain();
  EXPECT_TRUE(writes_since(before).empty());
}

// The panel commits an edit a moment after the operator's last key: a device that leaves
// in that moment takes an edit with no block write yet, and the operator is told of it too,
// whether the row is still in the editor or the editor has handed its value over (and
// cleared the row's edit mark, as the panel does when it closes).
class commit_delay_leave : public block_operations, public testing::WithParamInterface<bool> {};

TEST_P(commit_delay_leave, an_edit_still_in_the_commit_delay_of_a_device_that_leaves_is_told) {
  const bool editor_closed = GetParam();
  testsupport::left_panel_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  const retried_block b = retried_blocks().front();
  const row_handle row = b.row(d->rows);
  d->rows.duty->user_edit = true;  // as the panel's editor leaves it
  row.put(edited_value(b, row));
  if (editor_closed) d->rows.duty->user_edit = false;
  ASSERT_TRUE(row.modified());
  ASSERT_FALSE((*d).*b.pending) << "no block write yet";
  list.deactivate_all();
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_NE(messages.lines[0].find("not written (" + row.caption), std::string::npos) << messages.lines[0];
  EXPECT_NE(messages.lines[0].find("no longer present"), std::string::npos) << messages.lines[0];
  // Kept, the edit would go out when the device is back, after it was told it would not.
  EXPECT_FALSE(row.modified());
  const size_t before = sim.net.request_count();
  write_changed_blocks(*d);  // the commit delay running out
  EXPECT_FALSE(d->ultrasound_write_pending);
  drain();
  EXPECT_TRUE(writes_since(before).empty());
}

INSTANTIATE_TEST_SUITE_P(editor, commit_delay_leave, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "closed_its_value_taken" : "still_open";
                         });

// A write committed while the link is not ready (the modem's version not known again yet)
// is not dropped: it waits, and goes out once the link is ready.
TEST_F(block_operations, a_write_committed_while_the_link_is_not_ready_goes_out_once_it_is) {
  trobot_vodudoduz_parameters& modem = *list.device(0);
  for (const retried_block& b : retried_blocks()) {
    SCOPED_TRACE(b.name);
    const row_handle row = b.row(d->rows);
    const int value = edited_value(b, row);
    row.edit(value);
    modem.version_known = false;
    const size_t before = sim.net.request_count();
    write_changed_blocks(*d);
    drain();
    EXPECT_TRUE(writes_since(before).empty());
    EXPECT_TRUE((*d).*b.pending);
    modem.version_known = true;
    ASSERT_TRUE(b.write(*d));  // the polling tick's retry of the pending write
    drain();
    EXPECT_EQ(writes_since(before), std::vector<uint16_t>{b.reg});
    EXPECT_FALSE((*d).*b.pending);
    EXPECT_FALSE(row.modified());
  }
}

// An edit committed while its block is unread (the device identified anew after a
// silence, every block to be read again), or left waiting when the device fell silent and
// came back: the read's answer leaves the operator's value in the row and the write goes
// out after it, so the device ends with the edit.
TEST_F(block_operations, an_edit_waiting_while_the_block_is_read_again_goes_out_after_the_read) {
  struct moment {
    const char* name;
    std::function<void(trobot_vodudoduz_parameters&)> before_commit, after_commit;
  };
  const auto silent_and_back = [](trobot_vodudoduz_parameters& dev) {
    trobot_vodudoduz_parameters::version_answer as_before;
    as_before.type_code = dev.type_code, as_before.fw_major = dev.firmware_major;
    as_before.fw_minor = dev.firmware_minor, as_before.fw_build = dev.firmware_build;
    as_before.hw_code = dev.hardware_code, as_before.hw_variant = dev.variant;
    dev.set_active(false);
    dev.apply_version_answer(as_before, false, false, false);  // it answers again, as it was
    dev.set_init_confirmed(true);
  };
  const std::vector<moment> moments = {
      {"committed while unread", [](trobot_vodudoduz_parameters& dev) { dev.mark_identification_unread(); }, {}},
      {"waiting when the device fell silent", {}, silent_and_back},
  };
  for (const moment& m : moments) {
    for (const retried_block& b : retried_blocks()) {
      SCOPED_TRACE(std::string(m.name) + ", " + b.name);
      const row_handle row = b.row(d->rows);
      const int held = row.get();
      const int value = b.value < 0 ? 1 - held : held == b.value ? b.value + 1 : b.value;
      if (m.before_commit) m.before_commit(*d);
      row.edit(value);
      const size_t before = sim.net.request_count();
      write_changed_blocks(*d);
      if (m.after_commit) m.after_commit(*d);  // before the write went out
      drain();
      d->radio_block.mark_answered();
      b.read(*d);
      drain();  // the device's old value comes back, unless the write went out first
      EXPECT_EQ(row.get(), value) << "the read put the device's value over the edit";
      if ((*d).*b.pending) {
        ASSERT_TRUE(b.write(*d));  // the polling tick's write
      }
      drain();
      ASSERT_FALSE(writes_since(before).empty()) << "the edit never went out";
      EXPECT_EQ(writes_since(before).back(), b.reg);
      EXPECT_FALSE(row.modified());
      row.put(held);
      b.read(*d);  // what the device holds now
      drain();
      EXPECT_EQ(row.get(), value);
      ASSERT_TRUE(read_all_blocks(*d));  // every block read, for the next case
      drain();
      d->radio_block.mark_answered();
      ASSERT_TRUE(read_control_block());
    }
  }
}

// Another unit of the same type and firmware answers at the address (only its CPU id
// differs) while an edit waits: the edit is not written to it, neither at once nor once
// its blocks are read, and the operator is told so, once.
TEST_F(block_operations, blocks_read_from_one_unit_are_not_written_to_another) {
  testsupport::left_panel_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  versions_and_id other{};
  other.device_type = 57, other.fw_major = 8, other.fw_minor = 47;
  for (int i = 0; i < 12; ++i) other.cpu_id[i] = uint8_t(0xA0 + i);
  change(d->rows.duty, 12);
  apply_version_answer(*d, other);
  EXPECT_FALSE(d->ultrasound_read);  // the new unit's blocks are read afresh
  d->ultrasound_read = true;         // even when the flag were set by mistake
  EXPECT_FALSE(blocks_cpu_matches(*d));
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(write_ultrasound_params(*d));
  drain();
  EXPECT_TRUE(writes_since(before).empty());
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_NE(messages.lines[0].find("not written (" + ml_string(d->rows.duty->caption_id)), std::string::npos)
      << messages.lines[0];
  EXPECT_NE(messages.lines[0].find("another identity"), std::string::npos) << messages.lines[0];
  // The newcomer's blocks read, and the polling's write of what changed: nothing of the
  // edit goes out.
  d->ultrasound_read = false;
  ASSERT_TRUE(read_all_blocks(*d));
  drain();
  d->radio_block.mark_answered();
  ASSERT_TRUE(read_control_block());
  EXPECT_TRUE(blocks_cpu_matches(*d));
  write_changed_blocks(*d);
  drain();
  EXPECT_TRUE(writes_since(before).empty());
  EXPECT_FALSE(d->rows.duty->modified);
  EXPECT_EQ(messages.lines.size(), 1u);
}

TEST_F(block_operations, read_all_reads_the_imu_block_from_firmware_4_39) {
  for (int minor : {38, 39}) {
    SCOPED_TRACE(minor);
    d->firmware_major = 4, d->firmware_minor = uint8_t(minor);
    d->reset_backoff();  // whatever the exchanges before left
    ASSERT_TRUE(read_all_blocks(*d));
    const auto* imu = d->find_request<trobot_async_imu_params_read>();
    EXPECT_EQ(imu && imu->is_queued(), minor == 39);
    EXPECT_FALSE(d->control_read);  // left for the polling tick
    drain();
  }
}

TEST_F(block_operations, the_coordinates_pack_waits_while_a_block_write_is_in_flight) {
  EXPECT_FALSE(coordinates_read_held(*d));
  change(d->rows.duty, 50);
  ASSERT_TRUE(write_ultrasound_params(*d));
  EXPECT_TRUE(coordinates_read_held(*d));
  drain();
  EXPECT_FALSE(coordinates_read_held(*d));
}

// The ultrasound rows are held read-only while their block is unread (a device seen but not
// read yet); the block's answer lets the operator edit them, without a change of identity.
TEST_F(block_operations, the_ultrasound_answer_makes_the_rows_held_while_unread_editable) {
  d->ultrasound_read = false;
  d->update_row_read_only();
  ASSERT_TRUE(d->rows.duty->is_read_only());
  ASSERT_TRUE(read_ultrasound_params(*d));
  drain();
  EXPECT_TRUE(d->ultrasound_read);
  EXPECT_FALSE(d->rows.duty->is_read_only());
}

// The operator's device-wide fusion switch: every record's summary switch shows it, and
// each active, awake mobile beacon whose own switch applies is switched and written, once.
// A sleeping one, one whose switch does not apply and one already there are left alone.
TEST_F(block_operations, the_fusion_switch_reaches_every_awake_mobile_beacon) {
  trobot_vodudoduz_parameters* asleep = add(5, 57);
  asleep->sleeping = true;
  trobot_vodudoduz_parameters* not_applying = add(6, 57);
  trobot_vodudoduz_parameters* already_on = add(7, 57);
  struct start {
    trobot_vodudoduz_parameters* device;
    bool on;
    bool applies;
  };
  for (const start& s : {start{d, false, true}, start{asleep, false, true}, start{not_applying, false, false},
                         start{already_on, true, true}}) {
    tvodudoduz_parameter_enabling* own = s.device->rows.imu_sensor_fusion_master;
    own->set_enabled(s.on);
    own->set_modified_as(false, false);
    own->marked_for_write = false;
    own->not_applicable = !s.applies;
    s.device->rows.imu_sensor_fusion->set_no_data();
  }
  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.rows.imu_sensor_fusion->set_enabled(false);
  modem.rows.imu_sensor_fusion->set_modified_as(false, false);
  auto writes_to = [&](size_t before) {
    std::set<uint8_t> to;
    for (const auto& rq : sim.net.requests_since(before))
      if ((rq.function & ~0x20) == 0x10 || (rq.function & ~0x20) == 0x11)
        if (block_of(rq.reg) == kRegImuMain) to.insert(rq.address);
    return to;
  };

  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    const size_t before = sim.net.request_count();
    change(modem.rows.imu_sensor_fusion, on ? 1 : 0);
    write_changed_blocks(modem);
    drain();
    EXPECT_FALSE(modem.rows.imu_sensor_fusion->pending_write());
    for (int a : {0, 4, 5, 6, 7, 30}) {
      SCOPED_TRACE(a);
      EXPECT_EQ(list.device(a)->rows.imu_sensor_fusion->is_enabled(), on);
      EXPECT_FALSE(list.device(a)->rows.imu_sensor_fusion->no_data);
    }
    EXPECT_EQ(d->rows.imu_sensor_fusion_master->is_enabled(), on);
    EXPECT_FALSE(asleep->rows.imu_sensor_fusion_master->is_enabled());
    EXPECT_FALSE(not_applying->rows.imu_sensor_fusion_master->is_enabled());
    const std::set<uint8_t> written = writes_to(before);
    EXPECT_EQ(written.count(kRovik), 1u);
    EXPECT_EQ(written.count(5), 0u);
    EXPECT_EQ(written.count(6), 0u);
    if (on) {
      EXPECT_EQ(written.count(7), 0u);  // already there: nothing to write
    }
    EXPECT_FALSE(d->rows.imu_sensor_fusion_master->pending_write());
  }
}

// An accelerometer calibration write (mode 1) that meets a silence waits for the polling
// tick, whose retry still carries the calibration mark; while it waits the device's state
// is "writing settings", as for an EKF write that waits.
TEST_F(block_operations, a_calibration_write_retried_by_the_polling_tick_stays_a_calibration_write) {
  EXPECT_NE(d->state_code(), kStateWritingSettings);
  change(d->rows.ax_zero, 37);
  ASSERT_TRUE(write_imu_params(*d, 1));
  run_once_silent();
  ASSERT_TRUE(d->imu_write_pending);
  EXPECT_TRUE(d->block_write_pending());
  EXPECT_EQ(d->state_code(), kStateWritingSettings);

  item_poll_requests polling;
  const size_t before = sim.net.request_count();
  polling.start(*d, poll_request::imu_write, 0, 0);
  drain();
  std::vector<uint8_t> modes;
  for (const auto& rq : sim.net.requests_since(before))
    if (rq.reg == kRegImuMain && (rq.function & ~0x20) == 0x10 && !rq.data.empty()) modes.push_back(rq.data[0]);
  EXPECT_EQ(modes, std::vector<uint8_t>{1}) << "the retry is a calibration write";
  EXPECT_FALSE(d->imu_write_pending);
  EXPECT_FALSE(d->block_write_pending());

  d->ekf_write_pending = true;
  EXPECT_TRUE(d->block_write_pending()) << "an EKF write that waits";
  d->ekf_write_pending = false;
}
