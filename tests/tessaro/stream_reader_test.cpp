// The reader threads end to end: ports on pseudo-terminals, callbacks per port and type,
// pause, start and timed pause by name, the array source, the channels kept in step with
// the registry, and the diagnostics file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <cctype>
#include <sstream>
#include <thread>

#include "support/sim_port.h"
#include "support/stream_capture.h"
#include "support/temp_folder.h"
#include "tessaro.h"
#include "tessaro/stream/stream_diag.h"
#include "tessaro/stream/stream_reader.h"
#include "tools/devsim/stream_source.h"

using namespace tessaro;
using devsim::payload_writer;
using devsim::stream_packet;
using testsupport::callback_log;
using testsupport::sim_port;
using testsupport::wait_until;

namespace {

std::vector<uint8_t> telemetry_packet(uint8_t address) {
  return stream_packet(0x0006, payload_writer().u16(3600).u8(0xC0).u8(address).fill(12, 1).bytes);
}
std::vector<uint8_t> quality_packet(uint8_t address) {
  return stream_packet(0x0007, payload_writer().u8(address).u8(90).fill(14, 0).bytes);
}

uint8_t address_of(const testsupport::captured_packet& p) {
  return p.type == 0x0006 ? reinterpret_cast<const telemetry*>(p.record.data())->address
                          : reinterpret_cast<const quality*>(p.record.data())->address;
}

void register_callback(const char* port, uint16_t type, callback_log& log) {
  stream_callback_pair pair = log.pair();
  serial_stream_add_callback_name(port, type, &pair);
}

// "YYYY-MM-DD HH:MM:SS.mmm  " with digits where the mask has '0'.
bool stamped(const std::string& line) {
  const std::string mask = "0000-00-00 00:00:00.000  ";
  if (line.size() < mask.size()) return false;
  for (size_t i = 0; i < mask.size(); ++i)
    if (mask[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != mask[i]) return false;
  return true;
}

// The diagnostics texts written so far, stamps and CR LF checked and taken off.
std::vector<std::string> diag_texts() {
  stream_diag_flush();
  std::vector<std::string> out;
  std::istringstream in(testsupport::read_file(stream_diag_file()));
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_TRUE(stamped(line)) << line;
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
    out.push_back(line.substr(25, line.size() - 26));
  }
  return out;
}

std::vector<std::string> diag_texts_with(const std::string& part) {
  std::vector<std::string> out;
  for (auto& t : diag_texts())
    if (t.find(part) != std::string::npos) out.push_back(t);
  return out;
}

std::atomic<uint64_t> g_fake_tick{0};
std::atomic<uint64_t> g_fake_tick_reads{0};
uint64_t fake_tick() {
  ++g_fake_tick_reads;
  return g_fake_tick.load();
}

}  // namespace

class stream_reader_test : public testsupport::library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    stream_diag_flush();
    std::remove(stream_diag_file().c_str());
  }
  void TearDown() override {
    serial_stream_read_pause_name("");
    for (uint16_t code : kStreamTypeCodes) serial_stream_add_callback_name("", code, nullptr);
    serial_stream_add_error_callback(nullptr);
    serial_stream_add_error_callback_name("", nullptr);
    stream_channels().clear_marks();
    stream_channels().remove_unmarked();
    set_stream_tick_source(nullptr);
    library_test::TearDown();
  }

  // A second pseudo-terminal port beside the main one, read by a named channel.
  void add_named_channel(sim_port& sim, const std::string& name) {
    sim.open_in_registry(name);
    stream_channels().mark_port(name);
  }
};

TEST_F(stream_reader_test, callbacks_run_on_the_reader_thread_of_their_port_and_type) {
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");

  callback_log main_tele, other_tele, other_quality, errors;
  // The record is complete while the callback runs.
  std::atomic<int> bad_records{0};
  main_tele.inspect = [&](uint16_t, const void* r) {
    if (static_cast<const telemetry*>(r)->address != 1 || static_cast<const telemetry*>(r)->supply_mv != 3600)
      ++bad_records;
  };
  register_callback("", 0x0006, main_tele);
  register_callback("ttySIMB", 0x0006, other_tele);
  register_callback("TTYsimb", 0x0007, other_quality);  // names ignore letter case
  stream_callback_pair error_pair = errors.error_pair();
  EXPECT_EQ(serial_stream_add_error_callback(&error_pair), 1);

  serial_stream_read_start_name("");
  serial_stream_read_start_name("ttySIMB");
  main_sim.link.send_raw({0x00, 0x01});
  main_sim.link.send_raw(telemetry_packet(1));
  main_sim.link.send_raw(quality_packet(1));  // no quality callback on the main port
  other_sim.link.send_raw(telemetry_packet(2));
  other_sim.link.send_raw(quality_packet(2));

  ASSERT_TRUE(wait_until([&] {
    return main_tele.count() == 1 && other_tele.count() == 1 && other_quality.count() == 1 &&
           errors.errors().size() == 2;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing more arrives

  auto m = main_tele.packets(), t = other_tele.packets(), q = other_quality.packets();
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(address_of(m[0]), 1);
  EXPECT_EQ(address_of(t[0]), 2);
  EXPECT_EQ(address_of(q[0]), 2);
  EXPECT_EQ(bad_records, 0);
  EXPECT_EQ(errors.errors(), (std::vector<uint16_t>{1, 1}));

  const auto me = std::this_thread::get_id();
  EXPECT_NE(m[0].thread, me);
  EXPECT_NE(t[0].thread, me);
  EXPECT_NE(m[0].thread, t[0].thread);  // one thread per port
  EXPECT_EQ(t[0].thread, q[0].thread);
  EXPECT_NE(m[0].record_address, t[0].record_address);  // and a decoder set of its own
}

TEST_F(stream_reader_test, pause_start_and_timed_pause_by_port_name) {
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");
  callback_log log;
  register_callback("ttySIMB", 0x0006, log);
  auto send = [&](uint8_t address) { other_sim.link.send_raw(telemetry_packet(address)); };
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };

  // Channels start paused: the packet waits on the line.
  EXPECT_EQ(is_serial_stream_active_name("ttySIMB"), 0);
  send(1);
  settle();
  EXPECT_EQ(log.count(), 0u);

  serial_stream_read_start_name("ttySIMB");
  serial_stream_read_start_name("ttySIMB");  // already running: no second line
  EXPECT_EQ(is_serial_stream_active_name("ttySIMB"), 1);
  ASSERT_TRUE(wait_until([&] { return log.count() == 1; }));

  serial_stream_read_pause_name("ttySIMB");
  EXPECT_EQ(is_serial_stream_active_name("ttySIMB"), 0);
  send(2);
  settle();
  EXPECT_EQ(log.count(), 1u);
  serial_stream_read_start_name("ttySIMB");
  ASSERT_TRUE(wait_until([&] { return log.count() == 2; }));

  // A timed pause does not count as paused, and ends by itself.
  const auto t0 = std::chrono::steady_clock::now();
  serial_stream_read_pause_4time_name("ttySIMB", 5.0f);
  EXPECT_EQ(is_serial_stream_active_name("ttySIMB"), 1);
  send(3);
  settle();
  EXPECT_EQ(log.count(), 2u);
  ASSERT_TRUE(wait_until([&] { return log.count() == 3; }));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));

  // Start ends a timed pause at once (the channel was not paused: no line).
  serial_stream_read_pause_4time_name("ttySIMB", 600.0f);
  send(4);
  settle();
  EXPECT_EQ(log.count(), 3u);
  serial_stream_read_start_name("ttySIMB");
  ASSERT_TRUE(wait_until([&] { return log.count() == 4; }, 1000));

  // Unknown names have no channel and write nothing.
  EXPECT_EQ(is_serial_stream_active_name("ttyNONE"), 0);
  serial_stream_read_start_name("ttyNONE");
  serial_stream_read_pause_name("ttyNONE");

  // Gaps of real time between the steps add NO DATA lines; the rest is exact.
  auto lines = diag_texts();
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto& t) { return t.rfind("NO DATA", 0) == 0; }),
              lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"START ttySIMB", "PAUSE ttySIMB", "START ttySIMB",
                                                    "PAUSE4TIME ttySIMB 0.50 s",
                                                    "PAUSE4TIME ttySIMB 60.00 s"}));
}

TEST_F(stream_reader_test, the_main_ports_channel_by_the_empty_name) {
  sim_port main_sim;
  main_sim.open_in_registry("ttySIMA");
  callback_log log;
  register_callback("", 0x0006, log);

  EXPECT_EQ(is_serial_stream_active_name(""), 0);
  EXPECT_EQ(is_serial_stream_active_name(nullptr), 0);
  serial_stream_read_start_name("");
  EXPECT_EQ(is_serial_stream_active_name(""), 1);
  EXPECT_TRUE(default_stream_channel_active());
  serial_stream_read_pause_4time_name("", 50.0f);  // no timed pause for the main port
  main_sim.link.send_raw(telemetry_packet(1));
  ASSERT_TRUE(wait_until([&] { return log.count() == 1; }, 1000));

  serial_stream_read_pause_name("");
  EXPECT_EQ(is_serial_stream_active_name(""), 0);
  EXPECT_FALSE(default_stream_channel_active());
  const auto t0 = std::chrono::steady_clock::now();
  serial_stream_read_pause_name("");  // already paused: returns without waiting
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400));
  main_sim.link.send_raw(telemetry_packet(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(log.count(), 1u);
  // The main port's channel writes no start or pause lines.
  for (const auto& t : diag_texts()) EXPECT_NE(t.rfind("START", 0) == 0 || t.rfind("PAUSE", 0) == 0, true) << t;
}

TEST_F(stream_reader_test, the_array_source_feeds_only_the_main_ports_channel) {
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");
  serial_stream_read_start_name("ttySIMB");
  callback_log main_log, other_log;
  register_callback("", 0x0006, main_log);
  register_callback("ttySIMB", 0x0006, other_log);

  // Held inside the first callback, the reader has not yet emptied the array.
  std::mutex gate_lock;
  std::condition_variable gate;
  bool open = false;
  std::atomic<bool> inside{false};
  main_log.inspect = [&](uint16_t, const void* r) {
    if (static_cast<const telemetry*>(r)->address != 0) return;
    inside = true;
    std::unique_lock<std::mutex> g(gate_lock);
    gate.wait(g, [&] { return open; });
  };

  // 30 packets, more than one 512-byte slice; the channel stays paused.
  std::vector<uint8_t> bytes;
  for (uint8_t i = 0; i < 30; ++i) {
    auto p = telemetry_packet(i);
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  serial_stream_set_arr_source(bytes.data(), 0, uint32_t(bytes.size()));
  ASSERT_TRUE(wait_until([&] { return inside.load(); }));
  EXPECT_EQ(is_serial_stream_active_name(""), 1);  // paused, but fed
  {
    std::lock_guard<std::mutex> g(gate_lock);
    open = true;
  }
  gate.notify_all();

  ASSERT_TRUE(wait_until([&] { return main_log.count() == 30 && is_serial_stream_active_name("") == 0; }));
  auto got = main_log.packets();
  for (uint8_t i = 0; i < 30; ++i) EXPECT_EQ(address_of(got[i]), i);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(other_log.count(), 0u);
  EXPECT_EQ(main_log.count(), 30u);
}

TEST_F(stream_reader_test, channels_follow_the_marked_ports_and_removal_closes_the_port) {
  sim_port main_sim, b_sim, c_sim;
  main_sim.open_in_registry("ttySIMA");
  auto* b = b_sim.open_in_registry("ttySIMB");
  auto* c = c_sim.open_in_registry("ttySIMC");

  auto& channels = stream_channels();
  channels.clear_marks();
  channels.mark_port("ttySIMB");
  channels.mark_port("ttySIMC");
  channels.remove_unmarked();
  EXPECT_EQ(channels.names(), (std::vector<std::string>{"ttySIMB", "ttySIMC"}));
  auto c_thread = channels.find("ttysimc");
  ASSERT_NE(c_thread, nullptr);

  channels.clear_marks();
  channels.mark_port("TTYSIMB");  // the same channel, whatever the case
  channels.remove_unmarked();
  EXPECT_EQ(channels.names(), std::vector<std::string>{"ttySIMB"});
  EXPECT_EQ(channels.find("ttySIMC"), nullptr);
  EXPECT_EQ(is_serial_stream_active_name("ttySIMC"), 0);
  EXPECT_EQ(c->is_open, 0);
  EXPECT_EQ(b->is_open, 1);
  EXPECT_TRUE(c_thread->finished());  // it left the port before the port was closed
}

TEST_F(stream_reader_test, a_port_adopted_as_main_port_pauses_its_channel_briefly) {
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");
  serial_stream_read_start_name("ttySIMB");
  auto& reg = port_registry();
  reg.main_port = nullptr;
  reg.find_or_add_serial_port("ttySIMB");
  EXPECT_EQ(diag_texts_with("PAUSE4TIME"), std::vector<std::string>{"PAUSE4TIME ttySIMB 0.30 s"});
}

TEST_F(stream_reader_test, diagnostics_lines_for_gaps_summaries_and_slow_callbacks) {
  g_fake_tick = 1000000;
  set_stream_tick_source(&fake_tick);
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMD");
  callback_log log;
  // The third packet's callback takes 60 ms of the reader's clock.
  std::atomic<uint64_t> reads_in_callback{0};
  log.inspect = [&](uint16_t, const void* r) {
    if (static_cast<const telemetry*>(r)->address == 3) g_fake_tick += 60;
    reads_in_callback = g_fake_tick_reads.load();
  };
  register_callback("ttySIMD", 0x0006, log);
  serial_stream_read_start_name("ttySIMD");

  // The packet is through once the reader has read its clock after the callback to time
  // it: a clock moved on before that would make the callback seem to take the gap.
  auto deliver = [&](uint8_t address, size_t expected) {
    other_sim.link.send_raw(telemetry_packet(address));
    ASSERT_TRUE(wait_until([&] { return log.count() == expected && g_fake_tick_reads > reads_in_callback; }));
  };
  deliver(1, 1);           // the period begins
  g_fake_tick += 400;
  deliver(2, 2);           // a gap over 300 ms
  g_fake_tick += 9600;
  deliver(3, 3);           // 10 s since the period began, then a slow callback
  // The reader tells of the slow callback once it has timed it.
  ASSERT_TRUE(wait_until([] { return !diag_texts_with("CALLBACK ttySIMD").empty(); }));
  serial_stream_read_pause_name("ttySIMD");

  auto lines = diag_texts_with("ttySIMD");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "START ttySIMD");
  EXPECT_EQ(lines[1], "NO DATA ttySIMD for 400 ms (now paused=False pause4time=False)");
  EXPECT_EQ(lines[2], "NO DATA ttySIMD for 9600 ms (now paused=False pause4time=False)");
  // The line may hand over the third packet in pieces: the summary counts what had come.
  const std::string head = "SUMMARY ttySIMD 10000 ms: bytes ", tail = " packets 2 longest no-data 9600 ms";
  ASSERT_EQ(lines[3].rfind(head, 0), 0u) << lines[3];
  ASSERT_EQ(lines[3].substr(lines[3].size() - tail.size()), tail);
  const int bytes = std::stoi(lines[3].substr(head.size()));
  EXPECT_GT(bytes, 46);
  EXPECT_LE(bytes, 69);
  EXPECT_EQ(lines[4], "CALLBACK ttySIMD code 0x0006 took 60 ms");
  EXPECT_EQ(lines[5], "PAUSE ttySIMD");
}

// The writer thread appends batches while callers flush: a flush that returns has put
// every line written before it into the file, and the lines stay in their order.
TEST_F(stream_reader_test, a_flush_returns_with_the_lines_in_the_file_in_order) {
  std::atomic<bool> on{true};
  std::thread other_flusher([&] {
    while (on) stream_diag_flush();
  });
  std::vector<std::string> missing;
  for (int i = 0; i < 300; ++i) {
    const std::string line = "ORDER " + std::to_string(i);
    stream_diag_write(line);
    stream_diag_flush();
    const auto texts = diag_texts_with("ORDER ");
    if (texts.empty() || texts.back() != line) missing.push_back(line);
  }
  on = false;
  other_flusher.join();
  EXPECT_TRUE(missing.empty()) << missing.size() << " lines not in the file after their flush, the first "
                               << missing.front();
  const auto texts = diag_texts_with("ORDER ");
  EXPECT_EQ(texts.size(), 300u);
  size_t in_place = 0;
  while (in_place < texts.size() && texts[in_place] == "ORDER " + std::to_string(in_place)) ++in_place;
  EXPECT_EQ(in_place, texts.size()) << "out of order from " << texts[std::min(in_place, texts.size() - 1)];
}

TEST_F(stream_reader_test, a_forgotten_port_item_is_not_read_after_it_is_freed) {
  // Forgetting the ports frees the item that the reader may be reading; the reader must
  // drop its pointer and find the next main port at its next lookup (within 3 s).
  callback_log log;
  register_callback("", 0x0006, log);
  for (uint8_t round = 1; round <= 2; ++round) {
    sim_port sim;
    sim.open_in_registry("ttySIM" + std::to_string(round));
    serial_stream_read_start_name("");
    sim.link.send_raw(telemetry_packet(round));
    ASSERT_TRUE(wait_until([&] { return log.count() == round; }, 4000)) << "round " << int(round);
    port_registry().reset();
  }
  auto got = log.packets();
  EXPECT_EQ(address_of(got[0]), 1);
  EXPECT_EQ(address_of(got[1]), 2);
}

// Framing errors go to the callback of the port they came from; a port without one
// reports to the library-wide callback.
TEST_F(stream_reader_test, errors_go_to_the_error_callback_of_their_own_port) {
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");
  callback_log main_errors, other_errors, library_errors;
  stream_callback_pair pair = main_errors.error_pair();
  EXPECT_EQ(serial_stream_add_error_callback_name("", &pair), 1);
  pair = other_errors.error_pair();
  EXPECT_EQ(serial_stream_add_error_callback_name("TTYsimB", &pair), 1);
  EXPECT_EQ(serial_stream_add_error_callback_name("ttyNONE", &pair), 0);
  pair = library_errors.error_pair();
  serial_stream_add_error_callback(&pair);  // registered last, wins nothing
  serial_stream_read_start_name("");
  serial_stream_read_start_name("ttySIMB");

  main_sim.link.send_raw({0x00});
  other_sim.link.send_raw({0x00, 0x00});
  ASSERT_TRUE(wait_until([&] { return main_errors.errors().size() == 1 && other_errors.errors().size() == 2; }));
  EXPECT_TRUE(library_errors.errors().empty());

  EXPECT_EQ(serial_stream_add_error_callback_name("ttySIMB", nullptr), 1);
  other_sim.link.send_raw({0xFF, 0x00});
  ASSERT_TRUE(wait_until([&] { return library_errors.errors().size() == 1; }));
  EXPECT_EQ(library_errors.errors(), std::vector<uint16_t>{2});
  EXPECT_EQ(other_errors.errors().size(), 2u);
  EXPECT_EQ(main_errors.errors().size(), 1u);
  serial_stream_add_error_callback_name("", nullptr);
}

namespace {

// A callback that can hold the reader inside it until the test lets it go.
struct held_callback {
  std::mutex lock;
  std::condition_variable changed;
  bool hold = true;
  bool inside = false;
  std::atomic<int> calls{0};

  void enter() {
    ++calls;
    std::unique_lock<std::mutex> g(lock);
    inside = true;
    changed.notify_all();
    changed.wait(g, [this] { return !hold; });
    inside = false;
  }
  bool wait_inside() {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(5), [this] { return inside; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> g(lock);
      hold = false;
    }
    changed.notify_all();
  }
  static void on_error(void* self, uint16_t) { static_cast<held_callback*>(self)->enter(); }
  static void on_packet(void* self, uint16_t, const void*) { static_cast<held_callback*>(self)->enter(); }
};

}  // namespace

// Taking a callback away returns only once the reader has left it, so that the caller
// may free what the callback works on; after that the reader never calls it again.
TEST_F(stream_reader_test, taking_a_callback_away_waits_until_the_reader_has_left_it) {
  struct way {
    const char* name;
    bool packet;
    std::function<void(const stream_callback_pair*)> registers;
  };
  const way ways[] = {
      {"packet callback", true, [](const stream_callback_pair* p) { serial_stream_add_callback_name("ttySIMB", 0x0006, p); }},
      {"port's error callback", false, [](const stream_callback_pair* p) { serial_stream_add_error_callback_name("ttySIMB", p); }},
      {"library-wide error callback", false, [](const stream_callback_pair* p) { serial_stream_add_error_callback(p); }},
  };
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");
  serial_stream_read_start_name("ttySIMB");
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    held_callback held;
    stream_callback_pair pair{};
    if (w.packet) pair.function.packet = &held_callback::on_packet;
    else pair.function.error = &held_callback::on_error;
    pair.user_data = &held;
    w.registers(&pair);
    const std::vector<uint8_t> bytes = w.packet ? telemetry_packet(1) : std::vector<uint8_t>{0x00};
    other_sim.link.send_raw(bytes);
    ASSERT_TRUE(held.wait_inside());

    std::atomic<bool> returned{false};
    std::thread taker([&] {
      w.registers(nullptr);
      returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned) << "returned while the reader was still inside the callback";
    held.release();
    taker.join();
    EXPECT_TRUE(returned);
    const int calls = held.calls;
    for (int i = 0; i < 3; ++i) other_sim.link.send_raw(bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(held.calls, calls);
  }
}

// A pause the reader could not acknowledge in time (it sat in a slow callback) must not
// outlive a start given after it: the start is the last word, and the channel reads on.
TEST_F(stream_reader_test, a_start_after_an_unacknowledged_pause_keeps_the_channel_reading) {
  sim_port main_sim, other_sim;
  main_sim.open_in_registry("ttySIMA");
  add_named_channel(other_sim, "ttySIMB");
  struct channel {
    const char* name;
    sim_port* sim;
  };
  for (const channel& c : {channel{"", &main_sim}, channel{"ttySIMB", &other_sim}}) {
    SCOPED_TRACE(*c.name ? c.name : "the main port");
    held_callback held;
    stream_callback_pair pair{};
    pair.function.packet = &held_callback::on_packet;
    pair.user_data = &held;
    serial_stream_add_callback_name(c.name, 0x0006, &pair);
    serial_stream_read_start_name(c.name);
    c.sim->link.send_raw(telemetry_packet(1));
    ASSERT_TRUE(held.wait_inside());

    serial_stream_read_pause_name(c.name);  // waits its bounded time, unacknowledged
    serial_stream_read_start_name(c.name);
    held.release();
    c.sim->link.send_raw(telemetry_packet(2));
    EXPECT_TRUE(wait_until([&] { return held.calls >= 2; }, 2000)) << "the channel stopped reading after its start";
    EXPECT_EQ(is_serial_stream_active_name(c.name), 1);

    serial_stream_add_callback_name(c.name, 0x0006, nullptr);
    serial_stream_read_pause_name(c.name);
  }
}
