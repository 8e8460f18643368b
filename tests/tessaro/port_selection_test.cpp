// Port discovery, the automatic search, the port list, single exchanges and the hold,
// against devsim units on pseudo-terminals described by a made-up sysfs tree.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/fake_sysfs.h"
#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_discovery.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/ports/serial_line.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/stream/stream_reader.h"
#include "tessaro/transport/transaction.h"
#include "wire/crc16.h"

using namespace tessaro;
using testsupport::fake_sysfs;
using testsupport::library_test;
using testsupport::sim_port;

namespace {

std::vector<int32_t> g_statuses;
void record_status(int32_t status) { g_statuses.push_back(status); }

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The device type of the unit that answers the next identity read.
int identity_type() {
  versions_and_id rec{};
  uint8_t ok = 0;
  mb_read_versions_and_id(255, &rec, &ok);
  return ok ? rec.device_type : -1;
}

std::string entry_name(const port_list_entry& e) { return std::string(e.name, strnlen(e.name, 16)); }

// The current port's own name as the library gives it.
std::string modem_port_name() {
  char name[64];
  get_modem_port_name(name, sizeof name);
  return name;
}

}  // namespace

static_assert(sizeof(port_list_entry) == 18 && sizeof(port_list_buffer) == 1808);

// A modem (ttyACM1) and a second unit (ttyACM2) behind a foreign USB serial adapter
// (ttyACM0), a built-in serial port and a console.
class port_selection : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    modem.net.change([&] { modem.net.modem().id().type_code = 24; });
    unit.net.change([&] { unit.net.modem().id().type_code = 46; });
    tree.add_usb({"ttyACM0", "Prolific Technology Inc.", "USB-Serial Controller", foreign.link.slave_path()});
    tree.add_usb({"ttyACM1", "STMicroelectronics", "STM32 Virtual ComPort", modem.link.slave_path()});
    tree.add_usb({"ttyACM2", "STMicroelectronics", "STM32 Virtual ComPort", unit.link.slave_path()});
    tree.add_platform("ttyS0", "serial8250");
    tree.add_virtual("tty1");
    g_statuses.clear();
    set_connection_status_callback(record_status);
    saved_sync = port_control().sync_stream_channels;
    port_control().sync_stream_channels = [this](const std::vector<std::string>& names) { channels = names; };
  }
  void TearDown() override {
    set_connection_status_callback(nullptr);
    port_control().sync_stream_channels = saved_sync;
    library_test::TearDown();
  }

  sim_port foreign, modem, unit;
  fake_sysfs tree;
  std::vector<std::string> channels;
  std::function<void(const std::vector<std::string>&)> saved_sync;
};

TEST_F(port_selection, enumeration_gives_each_tty_its_texts_in_natural_order) {
  tree.add_usb({"ttyACM10", "STMicroelectronics", "STM32 Virtual ComPort", ""});
  auto usb = enumerate_port_devices(device_class::usb_serial);
  ASSERT_TRUE(usb.has_value());
  ASSERT_EQ(usb->size(), 4u);
  EXPECT_EQ((*usb)[2].tty, "ttyACM2");
  EXPECT_EQ((*usb)[3].tty, "ttyACM10");
  EXPECT_EQ((*usb)[1].friendly_text, "STMicroelectronics STM32 Virtual ComPort (ttyACM1)");
  EXPECT_EQ((*usb)[1].bus_text, "STM32 Virtual ComPort: STMicroelectronics STM32 Virtual ComPort (ttyACM1)");
  auto other = enumerate_port_devices(device_class::other_serial);
  ASSERT_TRUE(other.has_value());
  ASSERT_EQ(other->size(), 1u);
  EXPECT_EQ((*other)[0].friendly_text, "serial8250 (ttyS0)");

  port_discovery_roots().sysfs = tree.sys() + "/missing";
  EXPECT_FALSE(enumerate_port_devices(device_class::usb_serial).has_value());
}

// The enumeration resolves the ttys again only when the folder's listing changed; a tty
// that came, went, or went and came back under the same name as another unit is seen
// at the next look all the same.
TEST_F(port_selection, the_next_look_sees_ttys_that_came_went_or_were_replaced) {
  auto friendly_texts = [] {
    std::vector<std::string> out;
    const auto usb = enumerate_port_devices(device_class::usb_serial);
    for (const auto& d : usb.value()) out.push_back(d.friendly_text);
    return out;
  };
  ASSERT_EQ(friendly_texts().size(), 3u);
  EXPECT_EQ(friendly_texts().size(), 3u) << "an unchanged listing";

  tree.add_usb({"ttyACM3", "STMicroelectronics", "STM32 Virtual ComPort", ""});
  ASSERT_EQ(friendly_texts().size(), 4u);
  EXPECT_EQ(friendly_texts()[3], "STMicroelectronics STM32 Virtual ComPort (ttyACM3)");

  tree.remove("ttyACM3");
  EXPECT_EQ(friendly_texts().size(), 3u);

  tree.remove("ttyACM0");
  tree.add_usb({"ttyACM0", "Acme", "Other Adapter", ""});
  const auto texts = friendly_texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Acme Other Adapter (ttyACM0)");
  auto other = enumerate_port_devices(device_class::other_serial);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->size(), 1u);
}

// A host looks for new units twice a second: the folder is read again only when a tty
// came or went (its class entry or its device node), and what came is seen at that look.
TEST_F(port_selection, the_tty_class_folder_is_read_again_only_when_a_tty_came_or_went) {
  auto usb_count = [] { return enumerate_port_devices(device_class::usb_serial).value().size(); };
  ASSERT_EQ(usb_count(), 3u);
  const uint64_t read = tty_class_listings();
  port_list_buffer list;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(usb_count(), 3u);
    ASSERT_EQ(kv_get_ports_list(&list), 1);
  }
  EXPECT_EQ(tty_class_listings(), read) << "nothing came or went";

  struct change_case {
    const char* what;
    std::function<void()> make;
    size_t usb_after;
  };
  sim_port later;
  const std::vector<change_case> cases = {
      {"a unit came", [&] { tree.add_usb({"ttyACM3", "STMicroelectronics", "STM32 Virtual ComPort", ""}); }, 4},
      {"a unit went", [&] { tree.remove("ttyACM3"); }, 3},
      {"a device node came", [&] { tree.add_node("ttyUSB9", later.link.slave_path()); }, 3},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const uint64_t before = tty_class_listings();
    EXPECT_EQ(usb_count(), c.usb_after);
    EXPECT_EQ(tty_class_listings(), before + 1);
    EXPECT_EQ(usb_count(), c.usb_after);
    EXPECT_EQ(tty_class_listings(), before + 1) << "read once for one change";
  }
}

TEST_F(port_selection, names_map_to_paths_and_numbers) {
  struct name_case {
    const char* given;
    const char* short_name;
    uint32_t number;
  };
  const std::string dev = tree.dev();
  const name_case cases[] = {
      {"ttyACM0", "ttyACM0", 0},   {"ttyACM12", "ttyACM12", 12}, {"pts/3", "pts/3", 3},
      {"", "", 0},                 {"../etc/passwd", "", 0},     {"/etc/passwd", "", 0},
      {"pts/../x", "", 0},         {"./ttyS0", "", 0},           {"ttyUSB0/", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(short_port_name(c.given), c.short_name);
    if (*c.short_name) {
      EXPECT_EQ(serial_port_number(c.short_name), c.number);
    }
  }
  EXPECT_EQ(short_port_name(dev + "/ttyACM1"), "ttyACM1");
  EXPECT_EQ(port_device_path("pts/3"), dev + "/pts/3");
  // A name matches its own tty only, never one that merely ends the same way.
  EXPECT_TRUE(text_names_port("X (ttyACM1)", "ttyACM1"));
  EXPECT_FALSE(text_names_port("X (ttyACM11)", "ttyACM1"));
  EXPECT_FALSE(text_names_port("X (ttyACM1)", "ACM1"));
}

TEST_F(port_selection, opening_by_name_takes_tty_devices_only) {
  auto& reg = port_registry();
  const std::string dev = tree.dev();
  tree.add_node("null", "/dev/null");
  tree.add_node("passwd", "/etc/passwd");
  for (const char* name : {"null", "passwd", "../../etc/passwd", "/etc/passwd", "ttyACM5"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(robot_port_open_by_name(name), 0);
    EXPECT_EQ(robot_port_opened(), 0);
  }
  // Refused names never join the ports; a tty that is absent does, as a closed port.
  ASSERT_EQ(reg.serial_ports.size(), 1u);
  EXPECT_EQ(reg.serial_ports[0]->port_name, "ttyACM5");
  EXPECT_EQ(robot_port_open_by_name(nullptr), 0);

  EXPECT_EQ(robot_port_open_by_name((dev + "/ttyACM2").c_str()), 1);
  EXPECT_EQ(robot_port_opened(), 1);
  EXPECT_EQ(get_modem_comport_num(), 2);
  EXPECT_EQ(modem_port_name(), "ttyACM2");
  EXPECT_EQ(identity_type(), 46);
}

// A port is never shared: while another program (here a line of its own) holds the
// modem's tty, opening it fails as busy and not a byte goes to the modem; once the other
// lets go, it opens and answers.
TEST_F(port_selection, a_port_held_elsewhere_is_not_opened_until_it_is_let_go) {
  serial_line other;
  ASSERT_EQ(other.open(modem.link.slave_path()), 0);
  serial_line second;
  EXPECT_EQ(second.open(modem.link.slave_path()), EBUSY);
  EXPECT_EQ(robot_port_open_by_name("ttyACM1"), 0);
  EXPECT_EQ(robot_port_opened(), 0);
  EXPECT_EQ(identity_type(), -1);
  EXPECT_EQ(modem.net.request_count(), 0u);

  other.close();
  ASSERT_EQ(robot_port_open_by_name("ttyACM1"), 1);
  EXPECT_EQ(identity_type(), 24);
  // The library's own hold on the port keeps the other out in turn.
  EXPECT_EQ(second.open(modem.link.slave_path()), EBUSY);
}

TEST_F(port_selection, automatic_search_opens_the_modem_and_reports_the_search) {
  EXPECT_EQ(robot_port_opened(), 0);
  EXPECT_EQ(get_modem_comport_num(), 1);  // no port yet
  EXPECT_EQ(modem_port_name(), "");
  ASSERT_EQ(robot_port_open_try(), 1);
  auto* main = dynamic_cast<tserial_port_item*>(port_registry().main_port.load());
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->port_name, "ttyACM1");
  EXPECT_EQ(main->opened_by_name, "");
  EXPECT_EQ(port_registry().current_port.load(), main);
  EXPECT_EQ(get_port_was_opened(), 1);
  EXPECT_EQ(get_modem_comport_num(), 1);
  EXPECT_EQ(modem_port_name(), "ttyACM1");
  // A name field shorter than the name gets its start, ended with a zero byte.
  char shorter[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(get_modem_port_name(shorter, sizeof shorter), 1);
  EXPECT_STREQ(shorter, "ttyA");
  EXPECT_EQ(g_statuses, std::vector<int32_t>{0});
  EXPECT_EQ(identity_type(), 24);
  EXPECT_EQ(foreign.net.request_count(), 0u);

  // Right after a search another try does nothing.
  EXPECT_EQ(robot_port_open_try(), 0);
  EXPECT_EQ(g_statuses.size(), 1u);
}

TEST_F(port_selection, port_list_marks_the_main_port_and_follows_the_units) {
  port_list_buffer list;
  std::memset(&list, 0xAB, sizeof(list));
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  // No main port yet: the first listed port becomes current and main, closed.
  EXPECT_EQ(entry_name(list.entries[0]), "ttyACM1");
  EXPECT_EQ(entry_name(list.entries[1]), "ttyACM2");
  EXPECT_EQ(list.entries[1].index, 1);
  EXPECT_EQ(list.entries[2].state, 255);
  EXPECT_EQ(list.entries[99].index, 99);
  EXPECT_EQ(list.entries[99].name[15], 0);
  for (uint8_t b : list.reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(port_registry().main_port.load(), port_registry().serial_ports[0].get());
  EXPECT_EQ(robot_port_opened(), 0);
  EXPECT_EQ(kv_ports_list_changed(), 0);

  ASSERT_EQ(robot_port_open_try(), 1);
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  EXPECT_EQ(list.entries[0].state, 1);
  EXPECT_EQ(list.entries[1].state, 0);
  EXPECT_EQ(channels, std::vector<std::string>{"ttyACM2"});

  // Choosing the other unit by name makes it the main port; the channels follow.
  const char name[16] = "TTYacm2";
  ASSERT_EQ(kv_select_port_by_name(name), 1);
  EXPECT_EQ(channels, std::vector<std::string>{"ttyACM1"});
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  EXPECT_EQ(list.entries[0].state, 0);
  EXPECT_EQ(list.entries[1].state, 1);
  EXPECT_EQ(identity_type(), 46);
  EXPECT_EQ(kv_select_port(2), 0);

  // A unit that went away leaves the list; a pseudo-terminal that sysfs cannot see stays.
  sim_port extra;
  tree.add_node("pts9", extra.link.slave_path());
  ASSERT_EQ(robot_port_open_by_name("pts9"), 1);
  tree.remove("ttyACM1");
  EXPECT_EQ(kv_ports_list_changed(), 1);
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  EXPECT_EQ(entry_name(list.entries[0]), "ttyACM2");
  EXPECT_EQ(entry_name(list.entries[1]), "pts9");
  EXPECT_EQ(list.entries[1].state, 1);
  EXPECT_EQ(list.entries[2].state, 255);
  EXPECT_EQ(kv_get_ports_list(nullptr), 0);
}

TEST_F(port_selection, single_exchange_moves_exactly_one_request) {
  ASSERT_EQ(robot_port_open_try(), 1);
  port_list_buffer list;
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  g_statuses.clear();

  ASSERT_EQ(kv_select_port_single_exchange(1), 1);  // opens ttyACM2 for one request
  EXPECT_EQ(kv_single_exchange_pending(), 1);
  EXPECT_EQ(get_modem_comport_num(), 1);  // still the port saved before the exchange
  EXPECT_EQ(modem_port_name(), "ttyACM1");
  EXPECT_TRUE(g_statuses.empty());        // no reports while a single exchange waits
  EXPECT_EQ(identity_type(), 46);
  EXPECT_EQ(kv_single_exchange_pending(), 0);
  EXPECT_EQ(identity_type(), 24);
  EXPECT_EQ(identity_type(), 24);
  EXPECT_EQ(unit.net.request_count(), 1u);

  // Already open: the selection only switches; cancelling restores the port.
  const char name[16] = {'t', 't', 'y', 'A', 'C', 'M', '2'};
  ASSERT_EQ(kv_select_port_by_name_single_exchange(name), 1);
  EXPECT_EQ(kv_single_exchange_cancel(), 1);
  EXPECT_EQ(kv_single_exchange_cancel(), 0);
  EXPECT_EQ(identity_type(), 24);
  EXPECT_EQ(kv_select_port_single_exchange(5), 0);
  EXPECT_EQ(kv_select_port_by_name_single_exchange("nothing"), 0);
  EXPECT_EQ(kv_single_exchange_pending(), 0);
}

// A port chosen for good while a request still waits on the port chosen for it alone: the
// request goes to its own port all the same, and the choice outlives that exchange instead
// of being undone by the return to the port that was current before it.
TEST_F(port_selection, a_port_chosen_while_a_single_exchange_waits_stays_chosen) {
  sim_port third;
  third.net.change([&] { third.net.modem().id().type_code = 22; });
  tree.add_usb({"ttyACM3", "STMicroelectronics", "STM32 Virtual ComPort", third.link.slave_path()});
  struct choice_case {
    const char* chosen;
    int type;
  };
  const choice_case cases[] = {{"ttyACM3", 22}, {"ttyACM2", 46}, {"ttyACM1", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    port_list_buffer list;
    ASSERT_EQ(kv_get_ports_list(&list), 1);
    ASSERT_EQ(kv_select_port_by_name("ttyACM1"), 1);
    ASSERT_EQ(kv_select_port_by_name_single_exchange("ttyACM2"), 1);  // for the next request only
    ASSERT_EQ(kv_select_port_by_name(c.chosen), 1);
    EXPECT_EQ(kv_single_exchange_pending(), 1);
    EXPECT_EQ(identity_type(), 46) << "the waiting request went to another port than its own";
    EXPECT_EQ(kv_single_exchange_pending(), 0);
    EXPECT_EQ(identity_type(), c.type);
    EXPECT_EQ(modem_port_name(), c.chosen);
    ASSERT_EQ(kv_get_ports_list(&list), 1);
    for (const port_list_entry& e : list.entries)
      if (e.state != 255) {
        EXPECT_EQ(e.state, entry_name(e) == c.chosen ? 1 : 0) << entry_name(e);
      }
  }
}

// The same with the requests on a thread of their own, as the exchange worker runs them,
// and the choices for good made meanwhile on another: each choice holds once the request
// that was running during it has handed back, and no request strays from its port.
TEST_F(port_selection, choices_for_good_hold_against_single_exchanges_on_another_thread) {
  sim_port third;
  third.net.change([&] { third.net.modem().id().type_code = 22; });
  tree.add_usb({"ttyACM3", "STMicroelectronics", "STM32 Virtual ComPort", third.link.slave_path()});
  port_list_buffer list;
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  ASSERT_EQ(kv_select_port_by_name("ttyACM1"), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> exchanges{0}, strayed{0};
  std::thread worker([&] {
    while (!stop) {
      // Another unit's answer, not a missed one (a loaded machine may miss one), is a stray.
      if (kv_select_port_by_name_single_exchange("ttyACM2")) {
        const int type = identity_type();
        if (type >= 0 && type != 46) ++strayed;
      }
      ++exchanges;
    }
  });
  int lost = 0;
  for (int i = 0; i < 10; ++i) {
    const char* chosen = i % 2 == 0 ? "ttyACM3" : "ttyACM1";
    if (kv_select_port_by_name(chosen) != 1) ADD_FAILURE() << chosen;
    const int seen = exchanges;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (exchanges < seen + 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    if (port_registry().main_port.load() != port_registry().find_port_by_name(chosen)) ++lost;
  }
  stop = true;
  worker.join();
  EXPECT_EQ(lost, 0) << "choices undone by the hand-back of a single exchange";
  EXPECT_EQ(strayed, 0) << "requests answered by another port's unit";
}

// A request that slows the time-outs of its port restores them before the port chosen
// for one exchange hands back: afterwards neither port keeps the slow profile.
TEST_F(port_selection, a_slow_request_on_a_single_exchange_restores_that_port_s_time_outs) {
  ASSERT_EQ(robot_port_open_try(), 1);
  port_list_buffer list;
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  radio_parameters_regs radio{};
  filet_item item{};
  struct slow_case {
    const char* name;
    std::function<void(uint8_t*)> run;
  };
  const slow_case cases[] = {
      {"interfaces self-test", [](uint8_t* ok) { uint8_t result = 0; mb_read_interfaces_test_res(255, &result, ok); }},
      {"radio address write", [&](uint8_t* ok) { mb_write_radio_address_only(255, &radio, ok); }},
      {"device file part read", [&](uint8_t* ok) { mb_read_filet_item_ext(7, &item, ok, 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(kv_select_port_single_exchange(1), 1);  // ttyACM2, for this request only
    uint8_t ok = 9;
    c.run(&ok);
    EXPECT_EQ(kv_single_exchange_pending(), 0);
    for (const char* name : {"ttyACM1", "ttyACM2"})
      EXPECT_EQ(port_registry().find_port_by_name(name)->timeout_profile, kProfileStandard) << name;
  }
}

TEST_F(port_selection, hold_keeps_every_port_closed_until_released) {
  ASSERT_EQ(robot_port_open_try(), 1);
  ASSERT_EQ(robot_port_open_by_name("ttyACM2"), 1);
  EXPECT_EQ(kv_ports_open_count(), 2);
  auto* modem_item = port_registry().find_port_by_name("ttyACM1");
  const uint8_t queued[3] = {1, 2, 3};
  ASSERT_EQ(modem_item->queue_outgoing(queued, 3), 1);

  EXPECT_EQ(kv_ports_hold(1), 0);
  EXPECT_EQ(modem_item->outgoing_count(), 0u);
  sleep_ms(250);
  EXPECT_EQ(robot_port_open_try(), 0);
  EXPECT_EQ(robot_port_open_by_name("ttyACM1"), 0);
  EXPECT_EQ(kv_ports_open_count(), 0);

  EXPECT_EQ(kv_ports_hold(0), 0);  // releasing opens nothing by itself
  EXPECT_GT(modem_item->restart_hold_until.load(), now_days() + 14.0 / 86400.0);
  sleep_ms(250);
  EXPECT_EQ(robot_port_open_try(), 1);  // the main port, the one opened last
  EXPECT_EQ(kv_ports_open_count(), 1);
  EXPECT_EQ(identity_type(), 46);
}

// The window asks for the hold at its close while a worker's exchange still waits on a
// silent device: the hold must not wait for that exchange, and the ports close when it ends.
TEST_F(port_selection, hold_asked_during_an_exchange_does_not_wait_for_it) {
  ASSERT_EQ(robot_port_open_try(), 1);
  std::promise<void> locked, finish;
  std::thread exchange([&] {
    std::lock_guard<std::recursive_mutex> g(transaction_lock());
    locked.set_value();
    finish.get_future().wait();
  });
  locked.get_future().wait();
  auto hold = std::async(std::launch::async, [] { return kv_ports_hold(1); });
  const bool returned = hold.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  finish.set_value();
  exchange.join();
  ASSERT_TRUE(returned) << "the hold waited for the exchange";
  EXPECT_EQ(hold.get(), 1);  // the modem's port is still open while the exchange has it
  EXPECT_EQ(robot_port_open_try(), 0);
  EXPECT_EQ(identity_type(), -1);  // the next exchange finds the ports closed
  EXPECT_EQ(kv_ports_open_count(), 0);
  EXPECT_EQ(kv_ports_hold(0), 0);
  sleep_ms(250);
  EXPECT_EQ(robot_port_open_try(), 1);
}

// The window lists the ports while the worker's request waits out a silent modem: the list
// comes while that request still runs, as the ports last were, and it stays marked changed,
// so that the next list after the exchange looks for new units (one came meanwhile).
TEST_F(port_selection, the_port_list_answers_while_an_exchange_waits_out_a_silent_device) {
  ASSERT_EQ(robot_port_open_try(), 1);
  port_list_buffer list;
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  ASSERT_EQ(kv_ports_list_changed(), 0);

  modem.net.inject(devsim::fault::silence, 1000);
  const size_t asked_before = modem.net.request_count();
  std::atomic<bool> exchange_over{false};
  std::thread worker([&] {
    EXPECT_EQ(identity_type(), -1);
    exchange_over = true;
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (modem.net.request_count() == asked_before && std::chrono::steady_clock::now() < give_up) sleep_ms(1);
  ASSERT_GT(modem.net.request_count(), asked_before) << "the request never reached the modem";

  sim_port later;
  tree.add_usb({"ttyACM3", "STMicroelectronics", "STM32 Virtual ComPort", later.link.slave_path()});
  std::memset(&list, 0xAB, sizeof(list));
  const uint8_t listed = kv_get_ports_list(&list);
  // The request still has the ports once the list is there: it did not wait for its end.
  bool request_still_running = !exchange_over;
  if (request_still_running && transaction_lock().try_lock()) {
    transaction_lock().unlock();
    request_still_running = false;
  }
  const uint8_t changed = kv_ports_list_changed();
  worker.join();
  modem.net.clear_faults();

  EXPECT_TRUE(request_still_running) << "the list waited for the exchange";
  ASSERT_EQ(listed, 1);
  EXPECT_EQ(entry_name(list.entries[0]), "ttyACM1");
  EXPECT_EQ(list.entries[0].state, 1);
  EXPECT_EQ(entry_name(list.entries[1]), "ttyACM2");
  EXPECT_EQ(list.entries[1].state, 0);
  EXPECT_EQ(list.entries[2].state, 255);
  EXPECT_EQ(list.entries[2].index, 2);
  for (uint8_t b : list.reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(changed, 1);

  ASSERT_EQ(kv_get_ports_list(&list), 1);
  EXPECT_EQ(entry_name(list.entries[2]), "ttyACM3");
  EXPECT_EQ(kv_ports_list_changed(), 0);
  EXPECT_EQ(identity_type(), 24);
}

// A name opened on one thread while the list is made on another: the list forgets a
// named port whose device is not there, so the opener must find or add its port under the
// same lock as the list, or it writes into a port the list has just freed (the address
// sanitizer's heap-use-after-free; without it, a torn list or a crash).
TEST_F(port_selection, opening_by_name_and_listing_on_two_threads_keep_the_known_ports_whole) {
  port_list_buffer list;
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> opened{0}, listed{0};
  std::thread opener([&] {
    for (int i = 0; !stop; ++i) {
      const std::string name = "pts/9" + std::to_string(100 + i % 50);  // no such device
      if (robot_port_open_by_name(name.c_str())) ++opened;
      ++listed;
    }
  });
  int lists = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((lists < 2000 || listed < 2000) && std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(kv_get_ports_list(&list), 1);
    ++lists;
  }
  stop = true;
  opener.join();
  EXPECT_EQ(opened, 0) << "a name with no device behind it opened";
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  std::vector<std::string> names;
  for (const port_list_entry& e : list.entries)
    if (e.state != 255) names.push_back(entry_name(e));
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM1", "ttyACM2"})) << "the absent names are forgotten";
  for (const auto& p : port_registry().serial_ports) EXPECT_EQ(p->port_name.rfind("pts/9", 0), std::string::npos);
}

TEST_F(port_selection, raw_bytes_are_queued_for_the_named_port) {
  ASSERT_EQ(robot_port_open_try(), 1);
  uint8_t frame[8] = {0xFF, 0x03, 0x01, 0xFE, 0x02, 0x00};
  crc16_append(frame, 6);
  char name[16] = {};
  std::memcpy(name, "ttyacm1", 7);
  std::vector<uint8_t> big(256, 0);
  EXPECT_EQ(kv_port_write_raw_by_name(name, big.data(), 256), 0);
  EXPECT_EQ(kv_port_write_raw_by_name(name, nullptr, 8), 0);
  EXPECT_EQ(kv_port_write_raw_by_name("ttyACM7", frame, 8), 0);
  EXPECT_EQ(kv_port_write_raw_by_name(name, frame, 8), 1);
  // The stream reader sends them before its next read of the port.
  port_registry().find_port_by_name("ttyACM1")->flush_outgoing();
  for (int i = 0; i < 50 && modem.net.request_count() == 0; ++i) sleep_ms(10);
  ASSERT_EQ(modem.net.request_count(), 1u);
  EXPECT_EQ(modem.net.requests()[0].frame, std::vector<uint8_t>(frame, frame + 8));
}

class usb_restart : public library_test {
 protected:
  void TearDown() override {
    set_connection_status_callback(nullptr);
    library_test::TearDown();
  }
};

TEST_F(usb_restart, an_unopenable_port_restarts_its_usb_device_once) {
  struct restart_case {
    bool switch_writable;
    std::vector<int32_t> statuses;  // by-name reopen of the main port, then the search
    const char* authorized_after;
  };
  const restart_case cases[] = {
      {true, {1, 1, 0, 0}, "1\n"},
      {false, {0, 0}, ""},
  };
  set_connection_status_callback(record_status);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switch_writable);
    port_registry().reset();
    port_control().reset();
    set_connection_status_callback(record_status);
    fake_sysfs tree;  // the unit's device node is missing: every open fails
    tree.add_usb({"ttyACM3", "STMicroelectronics", "STM32 Virtual ComPort", "", c.switch_writable});
    auto* item = port_registry().find_or_add_serial_port("ttyACM3");
    item->restart_hold_until = now_days() - 1.0 / 86400.0;
    g_statuses.clear();
    EXPECT_EQ(robot_port_open_try(), 0);
    EXPECT_EQ(g_statuses, c.statuses);
    EXPECT_EQ(tree.authorized("ttyACM3"), c.authorized_after);
    // The next try within 8 s leaves the device alone.
    g_statuses.clear();
    sleep_ms(250);
    EXPECT_EQ(robot_port_open_try(), 0);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{0, 0}));
  }
}

TEST_F(port_selection, status_queries_follow_the_current_port) {
  EXPECT_EQ(get_modem_status_changed(), 0);
  EXPECT_EQ(get_modem_version_available(), 0);
  EXPECT_STREQ(get_modem_com_id(), "");
  ASSERT_EQ(robot_port_open_by_name("ttyACM1"), 1);
  EXPECT_EQ(set_modem_status_changed(0), 0);
  modem_version_success();
  EXPECT_EQ(get_modem_version_available(), 1);
  EXPECT_EQ(get_modem_status_changed(), 1);
  set_modem_status_changed(0);
  modem_version_success();  // already known: nothing changes
  EXPECT_EQ(get_modem_status_changed(), 0);
  robot_port_close_if_usb(3);
  EXPECT_EQ(robot_port_opened(), 1);
  robot_port_close_if_usb(255);
  EXPECT_EQ(robot_port_opened(), 0);
  EXPECT_EQ(get_modem_version_available(), 0);
  EXPECT_EQ(get_modem_status_changed(), 1);
}

// The stream reader keeps one named channel per known serial port other than the main one.
TEST_F(port_selection, named_stream_channels_follow_the_port_list) {
  port_control().sync_stream_channels = saved_sync;  // the library's own wiring
  port_list_buffer list;
  ASSERT_EQ(robot_port_open_try(), 1);
  ASSERT_EQ(kv_get_ports_list(&list), 1);
  EXPECT_EQ(stream_channels().names(), std::vector<std::string>{"ttyACM2"});
  ASSERT_EQ(kv_select_port_by_name("ttyACM2"), 1);
  EXPECT_EQ(stream_channels().names(), std::vector<std::string>{"ttyACM1"});
  // The chosen port gave up its named channel but stays open for the default one.
  EXPECT_EQ(robot_port_opened(), 1);
  EXPECT_EQ(identity_type(), 46);
}

// A line that hung up (the far end went away) counts as lost at the next look, before any
// exchange finds out: the port closes and lets go of its device.
TEST_F(port_selection, a_hung_up_line_is_closed_at_the_next_look) {
  sim_port gone;
  tree.add_node("pts8", gone.link.slave_path());
  ASSERT_EQ(robot_port_open_by_name("pts8"), 1);
  auto* item = dynamic_cast<tserial_port_item*>(port_registry().current_port.load());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(robot_port_opened(), 1);  // a live line stays open
  set_modem_status_changed(0);
  gone.link.stop();
  EXPECT_EQ(robot_port_opened(), 0);
  EXPECT_FALSE(item->handle_valid());
  EXPECT_EQ(get_modem_status_changed(), 1);
}
