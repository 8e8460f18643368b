// Requests whose library calls run on the exchange worker, through the program's queue,
// its pump and the event loop, against the simulated network on a pseudo-terminal: the
// calls keep the queue's order, the window's events go on while a call waits for its
// answer, the accounting still reaches the device records on the GUI thread, and an
// item that goes away while its call runs is neither touched afterwards nor left
// holding the link.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/queue/exchange_worker.h"
#include "base/queue/hand_back_carrier.h"
#include "base/queue/standing_exchange.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/control_requests.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "devices/requests/radio_requests.h"
#include "devices/requests/signal_dump_requests.h"
#include "devices/requests/record_request.h"
#include "devices/link_fakes.h"
#include "devices/requests/defaults_fake.h"
#include "devices/sim_request_fixture.h"
#include "tessaro.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/firmware_target.h"
#include "wire/misc_commands.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 4;   // type 23
constexpr uint8_t kBeacon = 3;  // type 30
constexpr uint8_t kLumetor = 6; // type 57: a block of ultrasound settings of its own

// A state read that notes on which thread its call and its answer ran.
class thread_probe : public record_request<robot_state_data> {
 public:
  explicit thread_probe(trobot_vodudoduz_parameters* d) : record_request(d, false, request_reach::awake) {}

  std::thread::id call_thread;
  std::thread::id answer_thread;
  int answers = 0;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override {
    call_thread = std::this_thread::get_id();
    return ok_of(mb_read_robot_state_data, address, &record, uint8_t(0));
  }
  void answered() override {
    answer_thread = std::this_thread::get_id();
    ++answers;
  }
};

// A state read whose call first waits until the test opens its gate, as a call waits
// out a long silence of the link; it notes whether its call has begun.
class gated_probe : public record_request<robot_state_data> {
 public:
  explicit gated_probe(trobot_vodudoduz_parameters* d) : record_request(d, false, request_reach::awake) {}

  std::atomic<bool> open{false};
  std::atomic<bool> began{false};
  int answers = 0;

 protected:
  bool off_thread() const override { return true; }
  uint8_t call(uint8_t address, record_type& record) override {
    began = true;
    for (int i = 0; i < 20000 && !open; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ok_of(mb_read_robot_state_data, address, &record, uint8_t(0));
  }
  void answered() override { ++answers; }
};

// A state read that stays on the GUI thread; it notes whether a call handed to the
// worker was still under way when it made its own.
class gui_thread_probe : public record_request<robot_state_data> {
 public:
  explicit gui_thread_probe(trobot_vodudoduz_parameters* d) : record_request(d, false, request_reach::awake) {}

  bool called = false;
  bool worker_call_under_way = false;

 protected:
  uint8_t call(uint8_t address, record_type& record) override {
    called = true;
    worker_call_under_way = exchange_call_running();
    return ok_of(mb_read_robot_state_data, address, &record, uint8_t(0));
  }
};

}  // namespace

class exchange_worker_devsim : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    async_work_poster() = {};  // posted work goes through the event loop
    add(kRovik, 23);
    add(kBeacon, 30);
  }
  void TearDown() override {
    run_until([] { return worker_idle_and_queue_empty(); }, 5000);
    sim_request_test::TearDown();
  }
  static bool worker_idle_and_queue_empty() { return get_async_queue()->count() == 0; }
  // Runs the event loop (and with it the queue's pump) until done says so; false when
  // the time ran out first.
  bool run_until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
  }
  bool drain_by_events() {
    return run_until([this] { return get_async_queue()->count() == 0 && worker.pending() == 0; });
  }

  int argc = 1;
  char name[14] = "devices_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  exchange_worker worker;
};

// Writes and reads of one block, queued one after the other: every read brings back
// the write queued right before it, so the calls kept the queue's order; the calls ran
// off the GUI thread and the answers on it.
TEST_F(exchange_worker_devsim, calls_keep_the_queue_order_and_answers_come_back_to_the_gui_thread) {
  auto* d = list.device(kRovik);
  constexpr int kPairs = 8;
  std::vector<trobot_async_read_debug_registers*> reads;
  for (int i = 0; i < kPairs; ++i) {
    debug_regs written{};
    written.words[0] = 1000 + i;
    ASSERT_TRUE(d->request_in_slot<trobot_async_write_debug_registers>(i).start_with(written)) << i;
    auto& read = d->request_in_slot<trobot_async_read_debug_registers>(i);
    ASSERT_TRUE(read.start()) << i;
    reads.push_back(&read);
  }
  auto& probe = d->request<thread_probe>();
  ASSERT_TRUE(probe.start());

  ASSERT_TRUE(drain_by_events());
  for (int i = 0; i < kPairs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(reads[size_t(i)]->ok);
    EXPECT_EQ(reads[size_t(i)]->record.words[0], uint32_t(1000 + i));
  }
  EXPECT_EQ(probe.answers, 1);
  EXPECT_NE(probe.call_thread, std::this_thread::get_id());
  EXPECT_EQ(probe.answer_thread, std::this_thread::get_id());
  EXPECT_EQ(d->failed_exchanges, 0);
}

// While a call waits for a late answer, a timer of the window fires: the GUI thread is
// not the one waiting.
TEST_F(exchange_worker_devsim, the_window_handles_its_events_while_a_call_waits_for_its_answer) {
  auto& probe = list.device(kRovik)->request<thread_probe>();
  sim.net.inject(devsim::fault::silence, 10);
  bool fired_while_waiting = false;
  bool fired = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (probe.exchange_pending) {
      fired_while_waiting = true;
      timer.stop();
    }
    fired = true;
  });
  timer.start();
  ASSERT_TRUE(probe.start());
  ASSERT_TRUE(drain_by_events());
  EXPECT_TRUE(fired);
  EXPECT_TRUE(fired_while_waiting);
  EXPECT_EQ(probe.answers, 1);
}

// The link health follows calls made off the GUI thread as it followed calls made on
// it: a silence counts against the device, an answer clears the failures.
TEST_F(exchange_worker_devsim, accounting_of_off_thread_calls_feeds_the_link_health) {
  auto* d = list.device(kRovik);
  auto& probe = d->request<thread_probe>();
  ASSERT_TRUE(probe.start());
  ASSERT_TRUE(drain_by_events());
  ASSERT_TRUE(probe.ok);
  EXPECT_EQ(probe.failures, 0);
  const int32_t failed_before = d->failed_exchanges;

  sim.net.inject(devsim::fault::silence, 10);
  ASSERT_TRUE(probe.start());
  ASSERT_TRUE(drain_by_events());
  sim.net.clear_faults();
  EXPECT_FALSE(probe.ok);
  EXPECT_EQ(probe.failures, 1);
  EXPECT_EQ(d->failed_exchanges, failed_before + 1);

  ASSERT_TRUE(probe.start());
  ASSERT_TRUE(drain_by_events());
  EXPECT_TRUE(probe.ok);
  EXPECT_EQ(probe.failures, 0);
  EXPECT_EQ(probe.answers, 3);
}

// A device list destroyed while one of its items' calls waits for its answer: the
// destruction waits for the call, the answer that follows touches nothing, and the link
// is free at once for the next request.
TEST_F(exchange_worker_devsim, an_item_destroyed_while_its_call_runs_is_not_touched_afterwards) {
  auto doomed = std::make_unique<trobots_list>();
  auto* gone = doomed->device(kRovik);
  gone->active = true;
  gone->type_code = 23;
  auto& probe = gone->request<thread_probe>();
  sim.net.inject(devsim::fault::silence, 10);
  ASSERT_TRUE(probe.start());
  ASSERT_TRUE(run_until([&] { return probe.exchange_pending && probe.exchange; }));
  const std::shared_ptr<exchange_ticket> ticket = probe.exchange;

  doomed.reset();
  sim.net.clear_faults();
  EXPECT_TRUE(ticket->over());
  EXPECT_EQ(get_async_queue()->count(), 0);
  EXPECT_FALSE(get_async_queue()->busy);

  auto& next = list.device(kRovik)->request<trobot_async_read_state_data>();
  ASSERT_TRUE(next.start_mode(0));
  ASSERT_TRUE(drain_by_events());
  EXPECT_TRUE(next.ok);
}

// The operator's Duty edit waits in the queue behind a call that waits out a silence of
// the link; meanwhile the port changes (or is lost) and every device leaves. The edit
// cannot go out any more: the operator is told which one was not written, once, and
// only for the device that had one waiting.
TEST_F(exchange_worker_devsim, an_edit_still_waiting_when_the_devices_leave_is_told_not_written) {
  testsupport::left_panel_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  modem_version_success();
  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.type_code = 48, modem.firmware_major = 8, modem.firmware_minor = 47, modem.active = true;
  modem.version_known = true;
  auto* d = add(kLumetor, 57);
  d->set_init_confirmed(true);
  d->radio_block.mark_answered();
  d->cpu_id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(read_ultrasound_params(*d));
  ASSERT_TRUE(drain_by_events());
  ASSERT_TRUE(d->ultrasound_read);
  const int held = int(d->rows.duty->value());
  const int edited = held == 33 ? 34 : 33;

  sim.net.inject(devsim::fault::silence, 10);
  auto& probe = list.device(kRovik)->request<thread_probe>();
  ASSERT_TRUE(probe.start());
  ASSERT_TRUE(run_until([&] { return probe.exchange_pending; }));
  d->rows.duty->user_edit = true;
  d->rows.duty->set_value(edited);
  d->rows.duty->user_edit = false;
  d->rows.duty->mark_for_write();
  ASSERT_TRUE(write_ultrasound_params(*d));
  ASSERT_TRUE(d->ultrasound_write_pending);
  const size_t requests_before = sim.net.request_count();

  list.deactivate_all();  // what a change or loss of the port does
  sim.net.clear_faults();
  ASSERT_TRUE(drain_by_events());

  EXPECT_FALSE(d->ultrasound_write_pending);
  ASSERT_EQ(messages.lines.size(), 1u) << (messages.lines.empty() ? "" : messages.lines.back());
  EXPECT_NE(messages.lines[0].find("not written (Duty, %"), std::string::npos) << messages.lines[0];
  EXPECT_NE(messages.lines[0].find("no longer present"), std::string::npos) << messages.lines[0];
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& l) { return l.find("changes not written") != std::string::npos; }),
            1);
  // Nothing went out to the device that left.
  for (const auto& rq : sim.net.requests_since(requests_before)) EXPECT_NE(rq.address, kLumetor);
}

// The link stays with the run whose call is on the worker until that call's accounting
// has run: while the first call waits (longer than the queue's 2-second release of a
// stuck link) and then while the second one waits (the first one's finish comes after
// the queue started the second), nothing else is handed over, the worker never holds
// more than one call, and the GUI-thread request waits for its turn instead of meeting
// a call under way. All of them run afterwards, in the queue's order.
TEST_F(exchange_worker_devsim, one_call_at_a_time_holds_the_link_until_its_accounting) {
  auto* rovik = list.device(kRovik);
  auto* beacon = list.device(kBeacon);
  auto& first = rovik->request<gated_probe>();
  auto& second = beacon->request<gated_probe>();
  auto& third = rovik->request<thread_probe>();
  auto& on_gui = beacon->request<gui_thread_probe>();
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(third.start());
  ASSERT_TRUE(on_gui.start());

  int most_pending = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] { most_pending = std::max(most_pending, worker.pending()); });
  sampler.start(2);
  auto run_for = [this](int ms) { run_until([] { return false; }, ms); };

  ASSERT_TRUE(run_until([&] { return first.began.load(); }));
  run_for(2600);
  EXPECT_FALSE(second.began) << "started while the first call waited";
  EXPECT_EQ(most_pending, 1);

  first.open = true;
  ASSERT_TRUE(run_until([&] { return second.began.load(); }));
  run_for(300);
  EXPECT_EQ(third.answers, 0) << "handed over while the second call waited";
  EXPECT_FALSE(on_gui.called);
  EXPECT_EQ(most_pending, 1);

  second.open = true;
  ASSERT_TRUE(drain_by_events());
  EXPECT_EQ(first.answers, 1);
  EXPECT_EQ(second.answers, 1);
  EXPECT_EQ(third.answers, 1);
  EXPECT_TRUE(on_gui.called);
  EXPECT_FALSE(on_gui.worker_call_under_way);
  EXPECT_EQ(most_pending, 1);
  EXPECT_FALSE(get_async_queue()->busy);
}

// A device file read whose first part meets a silence of the link waits out its tries
// (up to ten, 50 ms apart) on the worker: the window's timer fires meanwhile; the parts
// reach the file's step on the GUI thread in their order, and a request queued behind
// the read waits at least until the first part's answer has been taken.
TEST_F(exchange_worker_devsim, a_file_read_waits_out_its_tries_off_the_gui_thread) {
  constexpr uint16_t kFile = 128;
  constexpr uint16_t kFileRegister = 0xF000;
  auto* target = sim.net.behaviour<devsim::firmware_target>();
  ASSERT_NE(target, nullptr);
  const std::vector<std::vector<uint8_t>> data = {{1, 2, 3, 4}, {5, 6}};
  for (uint16_t k = 0; k < data.size(); ++k) {
    std::vector<uint8_t> item = {uint8_t(data.size()), 0, uint8_t(data[k].size()), 0, 0, 0, 0, 0};
    item.insert(item.end(), data[k].begin(), data[k].end());
    target->set_file_part(kRovik, kFileRegister + kFile, k, item);
  }
  auto* d = list.device(kRovik);
  auto& read = d->request<trobot_async_filet_read>();
  std::vector<int> indices;
  std::vector<std::vector<uint8_t>> got;
  bool on_gui_thread = true;
  int probe_answers_at_first_part = -1;
  auto& behind = d->request<thread_probe>();
  read.part_read = [&](const filet_item& part, int index, int) {
    on_gui_thread = on_gui_thread && QThread::currentThread() == app.thread();
    indices.push_back(index);
    got.emplace_back(part.data, part.data + part.length);
    if (index == 0) probe_answers_at_first_part = behind.answers;
  };
  bool fired_while_waiting = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { fired_while_waiting = fired_while_waiting || read.exchange_pending; });
  timer.start(20);

  sim.net.inject(devsim::fault::silence, 3);
  ASSERT_TRUE(read.start(kFile, 10, 128));
  ASSERT_TRUE(behind.start());
  ASSERT_TRUE(drain_by_events());

  EXPECT_TRUE(read.ok);
  EXPECT_TRUE(fired_while_waiting);
  EXPECT_TRUE(on_gui_thread);
  EXPECT_EQ(indices, (std::vector<int>{0, 1}));
  EXPECT_EQ(got, data);
  EXPECT_EQ(probe_answers_at_first_part, 0);
  EXPECT_EQ(behind.answers, 1);
  EXPECT_FALSE(get_async_queue()->exclusive);
}

// Each request class whose exchange may wait on the line hands it to the worker: with the
// link silent for a few frames, the window's timer fires while the class's call is under
// way, and the run still ends through the queue, its accounting back on the GUI thread.
TEST_F(exchange_worker_devsim, each_request_class_waits_on_the_line_off_the_gui_thread) {
  auto* rovik = list.device(kRovik);
  auto* beacon = list.device(kBeacon);
  struct row {
    const char* name;
    trobot_async_any_modbus_item* item;
    std::function<bool()> start;
  };
  auto& movement = rovik->request<trobot_async_write_movement_control>();
  auto& oscill = rovik->request<trobot_async_read_rovik_usb_oscill>();
  auto& selftest = beacon->request<trobot_async_read_interfaces_test_res>();
  auto& sleep = beacon->request<trobot_async_force_sleep>();
  auto& radio_address = beacon->request<trobot_async_write_cc1101_address>();
  auto& radio_write = beacon->request_in_slot<trobot_async_write_cc1101_parameters_regs>(0, uint8_t(0));
  auto& router = beacon->request<trobot_async_router_params_write>();
  auto& us_read = beacon->request<trobot_async_ultrasound_parameters_read>();
  auto& us_write = beacon->request<trobot_async_ultrasound_parameters_write>();
  auto& control = rovik->request<trobot_async_control_params_write>();
  auto& submap = beacon->request<trobot_async_submap_parameters_write>();
  auto& zones = beacon->request<trobot_async_zones_item_read>();
  auto& routed_read = beacon->request<trobot_async_routed_device_params_read>();
  auto& routed_write = beacon->request<trobot_async_routed_device_params_write>();
  auto& dump = beacon->request<trobot_async_ultrasound_rcv_data_read>();
  auto& listener = beacon->request<trobot_async_ultrasound_listener_data_read>();
  auto& autogain = beacon->request<trobot_async_ultrasound_autogain_data_read>();
  auto& filet_write = rovik->request<trobot_async_filet_write>();
  const std::vector<row> rows = {
      {"movement", &movement, [&] { return movement.start({}, false, 0, {}, nullptr); }},
      {"usb oscilloscope", &oscill, [&] { return oscill.start(); }},
      {"interfaces self-test", &selftest, [&] { return selftest.start(1); }},
      {"sleep", &sleep, [&] { return sleep.start(false, 0); }},
      {"radio address", &radio_address, [&] { return radio_address.start(9); }},
      {"radio block write", &radio_write, [&] { return radio_write.start({}, nullptr); }},
      {"router write", &router, [&] { return router.start_first({}); }},
      {"ultrasound read", &us_read, [&] { return us_read.start_mode(false); }},
      {"uwb write", &us_write, [&] { return us_write.start_uwb({}); }},
      {"control write", &control, [&] { return control.start_with({}); }},
      {"submap write", &submap, [&] { return submap.start_with_mask({}, {}); }},
      {"zones read", &zones, [&] { return zones.start_from(true); }},
      {"routed read", &routed_read, [&] { return routed_read.start_count(0); }},
      {"routed write", &routed_write, [&] { return routed_write.start_which({}, 0); }},
      {"receive dump", &dump, [&] { return dump.start_dump({}); }},
      {"listener dump", &listener, [&] { return listener.start_channel(1); }},
      {"autogain dump", &autogain, [&] { return autogain.start_pair(kBeacon, kRovik, 7); }},
      {"file write", &filet_write, [&] {
         filet_write.parts.assign(1, filet_item{});
         return filet_write.start(128, 1);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    bool fired_while_waiting = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { fired_while_waiting = fired_while_waiting || r.item->exchange_pending; });
    timer.start(10);
    sim.net.inject(devsim::fault::silence, 2);
    ASSERT_TRUE(r.start());
    EXPECT_TRUE(drain_by_events());
    sim.net.clear_faults();
    EXPECT_TRUE(fired_while_waiting);
    EXPECT_FALSE(r.item->is_queued());
    EXPECT_FALSE(r.item->exchange_pending);
    EXPECT_FALSE(get_async_queue()->busy);
  }
}

namespace {

// What the sequences tell the windows and the device list, each line with the number of
// commands the device had taken by then, and whether any came from off the GUI thread.
struct told_lines {
  std::vector<std::string> lines;
  bool off_gui_thread = false;
  std::function<size_t()> taken;  // commands the device of the row has taken

  void tell(const std::string& text) {
    off_gui_thread = off_gui_thread || QThread::currentThread() != QCoreApplication::instance()->thread();
    lines.push_back(text + " @" + std::to_string(taken ? taken() : 0));
  }
};

struct told_map_view : map_view_stand_in {
  told_lines& told;
  explicit told_map_view(told_lines& t) : told(t) {}
  void info_message(const std::string& t, int, uint32_t) override { told.tell("info " + t); }
  void left_panel_message(const std::string& t, int, uint32_t) override { told.tell("left " + t); }
  void right_panel_message(const std::string& t, int, uint32_t) override { told.tell("right " + t); }
};

struct told_device_list : device_list_stand_in {
  told_lines& told;
  explicit told_device_list(told_lines& t) : told(t) {}
  void reset_submap_state() override { told.tell("reset submap state"); }
  void map_erase_command_done(bool one) override { told.tell("erase done " + std::to_string(one)); }
};

struct told_map_data : map_data_stand_in {
  told_lines& told;
  explicit told_map_data(told_lines& t) : told(t) {}
  void clear_submaps_list() override { told.tell("clear submaps"); }
};

misc_command numbered(uint8_t code) {
  misc_command c{};
  c.code = code;
  return c;
}

}  // namespace

// The numbered-command sequences (default uploads, radio defaults, calibrations, the
// temporary profile, router timings, the map erase and its wait for the modem) meet a
// short silence of the link: the window's timer fires while their exchanges wait, the
// device takes the portions in the sequence's order, what each step tells comes on the
// GUI thread after the exchanges before it, and the link is free at the end.
TEST_F(exchange_worker_devsim, each_command_sequence_waits_on_the_line_off_the_gui_thread) {
  namespace misc = tessaro::protocol::misc;
  auto* beacon = list.device(kBeacon);
  auto* d0 = list.device0();
  d0->active = true;
  d0->type_code = 48;  // a modem on the port, asked there
  d0->firmware_major = 8;
  d0->firmware_minor = 47;
  d0->retranslator_mode = true;
  d0->radio_chip_kind = 0;
  constexpr uint8_t kPortUnit = 255;
  testsupport::fake_defaults defaults;
  defaults.rf_profile = true;
  told_lines told;
  told_map_view map_view(told);
  told_device_list device_list(told);
  told_map_data map_data(told);
  device_links().defaults = &defaults;
  testsupport::plugged<map_view_link> plug_view(device_links().map_view, map_view);
  testsupport::plugged<device_list_link> plug_list(device_links().device_list, device_list);
  testsupport::plugged<map_data_link> plug_data(device_links().map_data, map_data);
  const auto& registers = *sim.net.behaviour<devsim::command_registers>();

  using lines = std::vector<std::string>;
  struct row {
    const char* name;
    trobot_vodudoduz_parameters* device;
    uint8_t at;  // where the device's commands arrive
    misc_command command;
    std::set<int> provided;
    lines arrived;
    lines told;
    // The timer also fired while the run waited with this many lines told.
    std::optional<size_t> waited_after = std::nullopt;
  };
  misc_command erase = numbered(misc::kEraseMap);
  const std::string modem_name = display_name_of(*d0);
  const std::string correction = "info Distance correction uploaded successfully";
  const std::vector<row> rows = {
      {"beacon defaults", beacon, kBeacon, numbered(misc::kApplyDefaults), {1, 2, 3, 4, 8, 14},
       {"34:1", "34:2", "34:3", "34:4", "34:8", "34:14", "34:radio0"},
       {"info \"Default\" was applied to beacon n" + std::to_string(kBeacon) + " @7"}},
      {"gradient upload", beacon, kBeacon, numbered(misc::kAbsoluteCalibration), {8, 9, 13},
       {"38:8", "38:9", "38:13"}, {correction + " @3"}},
      {"distance correction", beacon, kBeacon, numbered(misc::kDistanceCorrection), {14}, {"56:14"},
       {correction + " @1"}},
      {"radio defaults", beacon, kBeacon, numbered(misc::kProfileDefaults), {}, {"36:radio0"}, {}},
      {"modem defaults", d0, kPortUnit, numbered(misc::kApplyDefaults), {5, 6, 7, 15},
       {"34:5", "34:6", "34:15", "34:7", "34:chip1", "34:chip2", "34:chip0"},
       {"info \"Default\" was applied to " + modem_name + " @4"}},
      {"temporary profile", d0, kPortUnit, numbered(misc::kTemporaryProfile), {}, {"49:profile"}, {}},
      {"router timings", d0, kPortUnit, numbered(misc::kRouterTimings), {}, {"41"}, {}},
      {"map erase", d0, kPortUnit, erase, {}, {"6"},
       {"reset submap state @0", "clear submaps @1", "reset submap state @1", "erase done 0 @1"},
       3},  // the modem's rebuild, after the submaps went
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto& item = r.device->request<trobot_async_write_misc_commands>();
    defaults.provided = r.provided;
    const size_t taken_before = registers.accepted(r.at).size();
    told.lines.clear();
    told.taken = [&] { return registers.accepted(r.at).size() - taken_before; };
    // The told lines seen by each firing of the timer while an exchange waited.
    std::set<size_t> fired_at;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (item.exchange_pending) fired_at.insert(told.lines.size());
    });
    timer.start(20);
    sim.net.inject(devsim::fault::silence, 2);
    ASSERT_TRUE(item.start(false, r.command));
    EXPECT_TRUE(drain_by_events());
    sim.net.clear_faults();
    lines arrived = testsupport::arrived_commands(registers, r.at);
    arrived.erase(arrived.begin(), arrived.begin() + long(taken_before));
    EXPECT_EQ(arrived, r.arrived);
    EXPECT_EQ(told.lines, r.told);
    EXPECT_FALSE(told.off_gui_thread);
    EXPECT_FALSE(fired_at.empty());
    if (r.waited_after) EXPECT_EQ(fired_at.count(*r.waited_after), 1u);
    EXPECT_TRUE(item.ok);
    EXPECT_FALSE(item.is_queued());
    EXPECT_FALSE(item.exchange_pending);
    EXPECT_FALSE(get_async_queue()->busy);
  }
}

namespace {

// A submap write whose first answer comes with the link going silent for a while: the
// write that repeats it meets the silence.
class silenced_submap_write : public trobot_async_submap_parameters_write {
 public:
  explicit silenced_submap_write(trobot_vodudoduz_parameters* d) : trobot_async_submap_parameters_write(d) {}

  std::function<void()> on_first_answer;
  bool answered_once = false;

 protected:
  void answered() override {
    if (!answered_once && on_first_answer) on_first_answer();
    answered_once = true;
    trobot_async_submap_parameters_write::answered();
  }
};

}  // namespace

// A submap edited while its write waits is written once more after it; that write waits
// out a silence of the link off the GUI thread like the first, and the latest parameters
// are what the device record keeps.
TEST_F(exchange_worker_devsim, a_submap_rewrite_waits_on_the_line_off_the_gui_thread) {
  auto* beacon = list.device(kBeacon);
  auto& write = beacon->request<silenced_submap_write>();
  bool rewriting = false;
  write.on_first_answer = [&] {
    rewriting = true;
    sim.net.inject(devsim::fault::silence, 2);
  };
  bool fired_while_rewriting = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout,
                   [&] { fired_while_rewriting = fired_while_rewriting || (rewriting && write.exchange_pending); });
  timer.start(20);
  submap_params p{};
  p.number = 2;
  ASSERT_TRUE(write.start_params(p));
  p.number = 3;
  ASSERT_TRUE(write.start_params(p));  // while the first waits
  ASSERT_TRUE(write.pending_rewrite);
  EXPECT_TRUE(drain_by_events());
  sim.net.clear_faults();
  EXPECT_TRUE(fired_while_rewriting);
  EXPECT_TRUE(write.ok);
  EXPECT_FALSE(write.pending_rewrite);
  EXPECT_FALSE(write.is_queued());
  EXPECT_FALSE(write.exchange_pending);
  EXPECT_FALSE(get_async_queue()->busy);
  const auto kept = beacon->kept_answer<submap_params>();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->number, 3);
}

namespace {

// The device code's link to the map, counting the packs that reach it and on which thread.
struct pack_counter : map_view_stand_in {
  int applied = 0;
  bool off_gui_thread = false;
  void apply_devices_coordinates_pack(const devices_coordinates_pack&) override {
    ++applied;
    off_gui_thread = off_gui_thread || QThread::currentThread() != QCoreApplication::instance()->thread();
  }
};

// Counts the worker's hand-backs that reach the GUI thread (each one wakes it).
struct hand_back_counter {
  int count = 0;
  std::function<void()> replaced = exchange_hand_back_listener();
  hand_back_counter() {
    exchange_hand_back_listener() = [this] {
      ++count;
      if (replaced) replaced();
    };
  }
  ~hand_back_counter() { exchange_hand_back_listener() = replaced; }
};

size_t pack_requests(testsupport::sim_port& sim) {
  const auto requests = sim.net.requests();
  return size_t(std::count_if(requests.begin(), requests.end(),
                              [](const auto& rq) { return rq.reg >= 0x4110 && rq.reg <= 0x4112; }));
}

}  // namespace

class standing_packs_devsim : public exchange_worker_devsim {
 protected:
  void SetUp() override {
    exchange_worker_devsim::SetUp();
    d0 = list.device0();
    d0->active = true;
    d0->type_code = 48;
    d0->firmware_major = 8;
    d0->firmware_minor = 47;
    device_links().map_view = &map;  // the fixture's set-up put the stand-ins in place
    exchange_queue_idle(true);
  }
  void TearDown() override {
    exchange_stand_down();
    run_until([] { return !exchange_call_running(); }, 5000);
    exchange_worker_devsim::TearDown();
  }
  trobot_async_read_devices_coordinates_pack& item() {
    return d0->request<trobot_async_read_devices_coordinates_pack>();
  }
  trobot_vodudoduz_parameters* d0 = nullptr;
  pack_counter map;
};

// The worker asks the pack by itself; every answer reaches the map on the GUI thread, as
// the queued run's would, but gathered: far fewer hand-backs than runs. The modem saw one
// pack request per run and no more.
TEST_F(standing_packs_devsim, the_pack_repeats_on_the_workers_clock_and_its_answers_come_back_gathered) {
  hand_back_counter backs;
  ASSERT_TRUE(item().may_stand());
  exchange_stand(item().standing_run(), 0.01, 0.25);
  ASSERT_TRUE(exchange_standing());
  ASSERT_TRUE(run_until([] { return exchange_standing_runs() >= 30; }));
  exchange_stand_down();
  ASSERT_TRUE(run_until([] { return !exchange_call_running(); }));
  const long runs = exchange_standing_runs();
  ASSERT_TRUE(run_until([&] { return map.applied == runs; }, 5000)) << map.applied << " of " << runs;
  EXPECT_FALSE(map.off_gui_thread);
  EXPECT_EQ(pack_requests(sim), size_t(runs));
  EXPECT_LE(backs.count * 4, runs + 8) << backs.count << " hand-backs for " << runs << " runs";
  EXPECT_EQ(d0->failed_exchanges, 0);
  EXPECT_FALSE(item().is_queued());
  // Stood down, it runs no more.
  QElapsedTimer spell;
  spell.start();
  run_until([&] { return spell.elapsed() > 100; }, 200);
  EXPECT_EQ(exchange_standing_runs(), runs);
}

// A queued item stands the pack aside: what was gathered goes back at once, no run starts
// while the item waits or runs, and the item's answer is not held for the gathering spell.
// Once the queue is idle again the pack goes on.
TEST_F(standing_packs_devsim, a_queued_item_stands_the_pack_aside_and_is_answered_at_once) {
  constexpr double kLongGathering = 30.0;
  exchange_stand(item().standing_run(), 0.01, kLongGathering);
  ASSERT_TRUE(run_until([] { return exchange_standing_runs() >= 5; }));
  auto* rovik = list.device(kRovik);
  auto& probe = rovik->request<thread_probe>();
  ASSERT_TRUE(probe.start());  // the pump tells the worker that the queue has work
  const long at_queued = exchange_standing_runs();
  long during = 0;
  ASSERT_TRUE(run_until([&] {
    if (probe.answers == 0) during = exchange_standing_runs();
    return probe.answers == 1;
  }, 10000));
  EXPECT_LE(during - at_queued, 1) << "a run began while the item waited for the link";
  // What was gathered before the item reached the map with it, not after the spell.
  EXPECT_GE(map.applied, at_queued);
  ASSERT_TRUE(run_until([] { return get_async_queue()->count() == 0; }));
  const long idle_again = exchange_standing_runs();
  EXPECT_TRUE(run_until([&] { return exchange_standing_runs() >= idle_again + 3; }));
}

namespace {

// A state read that notes how many packs the map had taken when its answer came.
class pack_noting_probe : public thread_probe {
 public:
  explicit pack_noting_probe(trobot_vodudoduz_parameters* d) : thread_probe(d) {}
  const pack_counter* map = nullptr;
  int packs_at_answer = -1;

 protected:
  void answered() override {
    packs_at_answer = map ? map->applied : -1;
    thread_probe::answered();
  }
};

}  // namespace

// An item whose one call is over while the pack stands: with a GUI-thread clock due to
// tick within the frame, the pack goes on at once and the item's accounting waits for that
// tick, where it comes ahead of the answers of the packs that ran after the item; with no
// such clock it comes at once, never after the long gathering spell, and the pack waits
// for it. A command sent in several calls keeps the link between them: no pack comes in
// between. The modem sees one pack request per run throughout.
TEST_F(standing_packs_devsim, an_item_ended_by_its_call_lets_the_pack_go_on_until_the_clock_takes_its_accounting) {
  namespace misc = tessaro::protocol::misc;
  using steady = std::chrono::steady_clock;
  constexpr double kLongGathering = 30.0;
  testsupport::fake_defaults defaults;
  device_links().defaults = &defaults;
  struct row {
    const char* what;
    bool clock_within_frame;
    bool several_calls;
  };
  const row rows[] = {
      {"a read, a clock ticking within the frame", true, false},
      {"a read, no clock ticking within the frame", false, false},
      {"a three-call upload, a clock ticking within the frame", true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    exchange_stand(item().standing_run(), 0.01, kLongGathering);
    ASSERT_TRUE(run_until([] { return exchange_standing_runs() >= 3; }));
    if (r.clock_within_frame)
      exchange_hand_back_next_tick(steady::now() + std::chrono::seconds(5), std::chrono::seconds(10));
    else
      exchange_hand_back_next_tick(steady::time_point::max(), steady::duration::zero());
    const size_t seen_before = sim.net.request_count();
    const long runs_before = exchange_standing_runs();
    if (r.several_calls) {
      auto* beacon = list.device(kBeacon);
      auto& upload = beacon->request<trobot_async_write_misc_commands>();
      defaults.provided = {8, 9, 13};
      ASSERT_TRUE(upload.start(false, numbered(misc::kAbsoluteCalibration)));
      ASSERT_TRUE(run_until([&] { return !upload.is_queued(); }));
      EXPECT_TRUE(upload.ok);
      const auto seen = sim.net.requests_since(seen_before);
      const auto is_pack = [](const devsim::request_info& rq) { return rq.reg >= 0x4110 && rq.reg <= 0x4112; };
      const auto first = std::find_if(seen.begin(), seen.end(), [&](const auto& rq) { return !is_pack(rq); });
      const auto last = std::find_if(seen.rbegin(), seen.rend(), [&](const auto& rq) { return !is_pack(rq); });
      ASSERT_NE(first, seen.end());
      EXPECT_GE(std::count_if(first, last.base(), [&](const auto& rq) { return !is_pack(rq); }), 3);
      EXPECT_EQ(std::count_if(first, last.base(), is_pack), 0) << "a pack came between the upload's calls";
    } else {
      auto& probe = list.device(kRovik)->request<pack_noting_probe>();
      probe.map = &map;
      probe.answers = 0;
      ASSERT_TRUE(probe.start());
      if (r.clock_within_frame) {
        // The read's request reached the modem, and packs ran after it while its answer waited.
        ASSERT_TRUE(run_until([&] {
          const auto seen = sim.net.requests_since(seen_before);
          const auto read = std::find_if(seen.begin(), seen.end(), [](const auto& rq) { return rq.address == kRovik; });
          return read != seen.end() && std::count_if(read, seen.end(), [](const auto& rq) {
                                         return rq.reg >= 0x4110 && rq.reg <= 0x4112;
                                       }) >= 5;
        }));
        EXPECT_EQ(probe.answers, 0) << "the accounting did not wait for the clock's tick";
        const long runs_at_tick = exchange_standing_runs();
        exchange_take_hand_backs();  // what the clock's tick does first
        EXPECT_TRUE(run_until([&] { return probe.answers == 1; }, 2000));
        EXPECT_LE(probe.packs_at_answer, runs_before + 1) << "packs that ran after the read came before its answer";
        EXPECT_GE(map.applied, runs_at_tick - 1);
      } else {
        long during = 0;
        ASSERT_TRUE(run_until([&] {
          if (probe.answers == 0) during = exchange_standing_runs();
          return probe.answers == 1;
        }, 10000));
        EXPECT_LE(during - runs_before, 2) << "the pack went on while the read's answer was held";
      }
      EXPECT_FALSE(probe.is_queued());
      EXPECT_EQ(list.device(kRovik)->failed_exchanges, 0);
    }
    ASSERT_TRUE(run_until([] { return get_async_queue()->count() == 0; }));
    // The pack goes on once the item is through.
    const long after_item = exchange_standing_runs();
    EXPECT_TRUE(run_until([&] { return exchange_standing_runs() >= after_item + 3; }));
    exchange_stand_down();
    exchange_hand_back_next_tick(steady::time_point::max(), steady::duration::zero());
    ASSERT_TRUE(run_until([] { return !exchange_call_running(); }));
    const long runs = exchange_standing_runs();
    EXPECT_TRUE(run_until([&] { return map.applied == runs; }, 5000)) << map.applied << " of " << runs;
    EXPECT_EQ(pack_requests(sim), size_t(runs));
    EXPECT_EQ(d0->failed_exchanges, 0);
  }
}
