// A device's network settings. The Wi-Fi and UDP files: lines built from the rows in the
// file's order and cut to one item each, lines read back into the rows (keys without regard
// to case, a bad whole number ending the apply), both files written to and read back from
// a device on the port, the outcomes in the message slot with their prefixes and colours,
// and the re-read 15 s after a failed read. The super-map files as device 0's network
// settings move them: 100-byte parts that all carry the count, the bytes of a read taken
// back in order (a part echoing another file refuses the read), one transfer at a time with
// reads first, and the super-map command that carries at most 50 data bytes.
#include "devices/blocks/network_settings.h"

#include <gtest/gtest.h>

#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"
#include "support/fake_clock.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {

constexpr uint8_t kTarnex = 54;

// The super-map's side: fixed bytes to write, the bytes read kept.
struct fake_supermap_files : supermap_files_link {
  std::vector<uint8_t> stream(uint16_t file_id) override { return file_id == 4 ? maps : modems; }
  void stream_read(uint16_t file_id, const std::vector<uint8_t>& bytes) override { read[file_id] = bytes; }
  void state_flags(uint8_t) override {}
  std::vector<uint8_t> maps, modems;
  std::map<uint16_t, std::vector<uint8_t>> read;
};

std::vector<uint8_t> counting(size_t n, uint8_t from = 0) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i);
  return b;
}

}  // namespace

TEST(supermap_file_parts, parts_of_100_bytes_each_carry_the_count) {
  const auto parts = supermap_file_parts(5, counting(250));
  ASSERT_EQ(parts.size(), 3u);
  const uint8_t lengths[] = {100, 100, 50};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].file_code, 5);
    EXPECT_EQ(parts[i].part, i);
    EXPECT_EQ(parts[i].parts, 3);
    EXPECT_EQ(parts[i].length, lengths[i]);
    EXPECT_EQ(parts[i].header[0], 0);
    EXPECT_EQ(parts[i].data[0], uint8_t(100 * i));
  }
  std::vector<uint8_t> joined;
  ASSERT_TRUE(join_file_parts(5, parts, 3, joined));
  EXPECT_EQ(joined, counting(250));
  // Only the parts the device reported count; a part echoing another file spoils the read.
  ASSERT_TRUE(join_file_parts(5, parts, 2, joined));
  EXPECT_EQ(joined.size(), 200u);
  auto foreign = parts;
  foreign[1].header[0] = 4;
  EXPECT_FALSE(join_file_parts(5, foreign, 3, joined));
  EXPECT_EQ(joined.size(), 200u);  // left as it was
  foreign[1].header[0] = 5;        // its own echo is fine
  EXPECT_TRUE(join_file_parts(5, foreign, 3, joined));
}

class supermap_files_on_port : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    sim.net.modem().id().type_code = kTarnex;
    d0->type_code = kTarnex;
    supermap_files() = &files;
  }
  void TearDown() override {
    supermap_files() = &shared_stand_in<supermap_files_stand_in>();
    network_test::TearDown();
  }
  fake_supermap_files files;
};

TEST_F(supermap_files_on_port, reads_go_before_writes_one_transfer_a_tick) {
  files.maps = counting(230, 7);
  files.modems = counting(14, 1);
  tnetwork_device_settings& n = d0->ensure_network_settings();
  EXPECT_EQ(&d0->ensure_network_settings(), &n);  // made once
  n.write_maps = n.write_modems = true;
  n.tick();  // the maps file goes out first
  EXPECT_FALSE(n.write_maps);
  EXPECT_TRUE(n.write_modems);
  drain();
  n.tick();
  drain();
  // Both asked at once: the read starts, the write waits for a later tick.
  n.write_maps = true;
  EXPECT_FALSE(n.request_supermap_read());
  n.read_modems = true;
  n.tick();
  EXPECT_FALSE(n.read_maps);
  EXPECT_TRUE(n.read_modems && n.write_maps);
  EXPECT_TRUE(n.request_supermap_read());  // the read is under way: the ask is dropped
  drain();
  n.tick();
  drain();
  EXPECT_EQ(files.read[4], files.maps);
  EXPECT_EQ(files.read[5], files.modems);
  EXPECT_TRUE(n.write_maps);
  n.tick();
  drain();
  EXPECT_FALSE(n.write_maps);
  EXPECT_NE(std::find(slot.lines.begin(), slot.lines.end(), "hubrex: Super-map file read completed /5"),
            slot.lines.end());
}

TEST_F(supermap_files_on_port, a_failed_read_drops_every_request) {
  tnetwork_device_settings& n = d0->ensure_network_settings();
  n.read_maps = n.read_modems = n.write_maps = true;
  sim.net.inject(devsim::fault::silence, 1000);
  n.tick();
  drain();
  sim.net.clear_faults();
  EXPECT_FALSE(n.read_modems || n.write_maps || n.read_maps);
  EXPECT_TRUE(files.read.empty());
}

TEST_F(supermap_files_on_port, the_command_carries_at_most_50_data_bytes) {
  const std::vector<uint8_t> data(51, 7);
  EXPECT_FALSE(send_supermap_command(*d0, 2, data.data(), 51));
  EXPECT_TRUE(send_supermap_command(*d0, 2, data.data(), 50));
  drain();
}


// ---- The Wi-Fi and UDP files ----

namespace {

constexpr uint8_t kHubrex = 46;
constexpr uint32_t kGreen = 0x008000, kRed = 0x0000FF;

std::vector<tvodudoduz_parameter*> network_rows(const tdevice_rows& r) {
  return {r.wifi, r.wifi_network_name, r.wifi_password, r.wifi_reconnect_timeout, r.static_ip, r.static_ip_address,
          r.router_ip_address, r.udp_destination_ip_address, r.udp_destination_port, r.udp_port_for_api};
}

// A record's Wi-Fi/UDP rows given values, each row left modified as the operator leaves it.
void fill_rows(tdevice_rows& r, const std::string& name = "Lab net") {
  r.wifi->set_enabled(true);
  r.wifi_network_name->set_text(name);
  r.wifi_password->set_text("Tr0ub4dor&3x");
  r.wifi_reconnect_timeout->set_checked(true);
  r.wifi_reconnect_timeout->set_value(300);
  r.static_ip->set_enabled(true);
  r.static_ip_address->set_text("192.168.4.20");
  r.router_ip_address->set_text("192.168.4.1");
  r.udp_destination_ip_address->set_text("192.168.4.2");
  r.udp_destination_port->set_value(49101);
  r.udp_port_for_api->set_value(49201);
  for (tvodudoduz_parameter* row : network_rows(r)) row->modified = true;
}

int modified_rows(const tdevice_rows& r) {
  int n = 0;
  for (const tvodudoduz_parameter* row : network_rows(r)) n += row->modified ? 1 : 0;
  return n;
}

std::string item_text(const filet_item& item) { return std::string(reinterpret_cast<const char*>(item.data), item.length); }

class network_files : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    d0->type_code = kHubrex;
    store = sim.net.behaviour<devsim::firmware_target>();
  }
  // The lines the device keeps in one of its files.
  std::vector<std::string> device_lines(uint16_t file_id) {
    std::vector<std::string> out;
    for (uint16_t k = 0;; ++k) {
      const std::vector<uint8_t> item = store->file_part(sim.net.modem().address(), uint16_t(0xF000 + file_id), k);
      if (item.size() < 8) return out;
      out.emplace_back(item.begin() + 8, item.begin() + 8 + std::min<size_t>(item[2], item.size() - 8));
    }
  }
  // The polling tick's steps of the network settings until nothing is left to move.
  void move(tnetwork_device_settings& n) {
    for (int i = 0; i < 8; ++i) {
      n.tick();
      drain();
    }
  }
  devsim::firmware_target* store = nullptr;
};

}  // namespace

TEST(network_file_items, each_line_is_one_item_cut_to_120_characters) {
  const std::string long_name = "wifi_network=" + std::string(117, 'n');  // 130 characters
  const std::vector<std::string> lines = {"wifi_connect=1", long_name, std::string(120, 'x'), ""};
  const auto items = network_file_items(kWifiFileId, lines);
  ASSERT_EQ(items.size(), lines.size());
  const size_t lengths[] = {14, 120, 120, 0};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].file_code, kWifiFileId);
    EXPECT_EQ(items[i].part, i);
    EXPECT_EQ(items[i].parts, lines.size());
    EXPECT_EQ(items[i].length, lengths[i]);
    EXPECT_EQ(item_text(items[i]), lines[i].substr(0, 120));
    for (uint8_t b : items[i].header) EXPECT_EQ(b, 0);
  }
  // What a read brings back is one line per item, as the device reported them.
  std::vector<std::string> back;
  ASSERT_TRUE(network_file_lines_of(kWifiFileId, items, 2, back));
  EXPECT_EQ(back, (std::vector<std::string>{"wifi_connect=1", long_name.substr(0, 120)}));
  auto foreign = items;
  foreign[1].header[0] = 1;  // an item of the UDP file
  EXPECT_FALSE(network_file_lines_of(kWifiFileId, foreign, 4, back));
}

TEST_F(network_files, the_rows_make_eight_wifi_lines_and_three_udp_lines_that_read_back_the_same) {
  tdevice_rows& r = d0->rows;
  fill_rows(r);
  const auto wifi = network_file_lines(r, kWifiFileId);
  EXPECT_EQ(wifi, (std::vector<std::string>{"wifi_connect=1", "wifi_network=Lab net", "wifi_password=Tr0ub4dor&3x",
                                            "wifi_timeout_enable=1", "wifi_timeout=300", "wifi_static_ip_enable=1",
                                            "wifi_static_ip=192.168.4.20", "wifi_static_ip_router=192.168.4.1"}));
  const auto udp = network_file_lines(r, kUdpFileId);
  EXPECT_EQ(udp, (std::vector<std::string>{"udp_destination_ip=192.168.4.2", "udp_destination_port=49101",
                                           "udp_api_port=49201"}));

  // Another record takes the lines and gives the same lines back, its rows unmodified.
  tdevice_rows& other = add(9, kHubrex)->rows;
  for (tvodudoduz_parameter* row : network_rows(other)) row->modified = true;
  ASSERT_TRUE(apply_network_lines(other, kWifiFileId, wifi));
  ASSERT_TRUE(apply_network_lines(other, kUdpFileId, udp));
  EXPECT_EQ(network_file_lines(other, kWifiFileId), wifi);
  EXPECT_EQ(network_file_lines(other, kUdpFileId), udp);
  EXPECT_EQ(modified_rows(other), 0);

  // Switched off, the switches and the box are written as 0.
  r.wifi->set_enabled(false);
  r.wifi_reconnect_timeout->set_checked(false);
  r.static_ip->set_enabled(false);
  const auto off = network_file_lines(r, kWifiFileId);
  EXPECT_EQ(off[0], "wifi_connect=0");
  EXPECT_EQ(off[3], "wifi_timeout_enable=0");
  EXPECT_EQ(off[5], "wifi_static_ip_enable=0");
}

TEST_F(network_files, lines_read_set_the_rows_they_name) {
  struct apply_case {
    const char* name;
    uint16_t file;
    std::vector<std::string> lines;
    bool applied;
    std::string wifi_line, udp_line;  // the rows afterwards, as file 0 and file 1 would carry them
  };
  // The rows start as fill_rows leaves them: "wifi_connect=1", "wifi_timeout=300", udp port 49101.
  const apply_case cases[] = {
      {"key in capitals, blanks around the equals sign", kWifiFileId, {"  WIFI_CONNECT = 1 ", "Wifi_Timeout=\t45 "},
       true, "wifi_connect=1|wifi_timeout=45", "udp_destination_port=49101"},
      {"a Wi-Fi file without wifi_connect switches Wi-Fi off", kWifiFileId, {"wifi_network=Other"}, true,
       "wifi_connect=0|wifi_network=Other", "udp_destination_port=49101"},
      {"a UDP file leaves the Wi-Fi switch alone", kUdpFileId, {"udp_destination_port=5000"}, true,
       "wifi_connect=1|wifi_timeout=300", "udp_destination_port=5000"},
      {"any value but 0 switches Wi-Fi on", kWifiFileId, {"wifi_connect=0", "wifi_connect=yes"}, true,
       "wifi_connect=1", ""},
      {"unknown keys and lines without '=' are skipped", kWifiFileId, {"wifi_colour=red", "garbage", "wifi_connect=0"},
       true, "wifi_connect=0|wifi_timeout=300", ""},
      {"only the first '=' splits", kWifiFileId, {"wifi_connect=1", "wifi_password = a=b "}, true,
       "wifi_password=a=b", ""},
      {"switch and box take whole numbers", kWifiFileId,
       {"wifi_connect=1", "wifi_timeout_enable=0", "wifi_static_ip_enable=-3"}, true,
       "wifi_timeout_enable=0|wifi_static_ip_enable=1", ""},
      {"a bad whole number ends the apply, earlier rows kept", kWifiFileId,
       {"wifi_network=Kept", "wifi_timeout=12x", "wifi_static_ip=10.0.0.9"}, false,
       "wifi_connect=1|wifi_network=Kept|wifi_timeout=300|wifi_static_ip=192.168.4.20", ""},
      {"a port beyond 32 bits is no whole number", kUdpFileId, {"udp_api_port=99999999999"}, false,
       "", "udp_api_port=49201"},
      {"an empty number is no whole number", kUdpFileId, {"udp_destination_port="}, false, "",
       "udp_destination_port=49101"},
  };
  auto has = [](const std::vector<std::string>& lines, const std::string& wanted) {
    std::string rest = wanted;
    while (!rest.empty()) {
      const size_t bar = rest.find('|');
      const std::string one = rest.substr(0, bar);
      if (std::find(lines.begin(), lines.end(), one) == lines.end()) return one;
      rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
    return std::string();
  };
  for (const apply_case& c : cases) {
    SCOPED_TRACE(c.name);
    tdevice_rows& r = d0->rows;
    fill_rows(r);
    std::string bad;
    EXPECT_EQ(apply_network_lines(r, c.file, c.lines, &bad), c.applied);
    EXPECT_EQ(bad.empty(), c.applied);
    EXPECT_EQ(has(network_file_lines(r, kWifiFileId), c.wifi_line), "");
    EXPECT_EQ(has(network_file_lines(r, kUdpFileId), c.udp_line), "");
  }
}

TEST_F(network_files, written_to_the_device_and_read_back_end_to_end) {
  tnetwork_device_settings& n = d0->ensure_network_settings();
  tdevice_rows& r = d0->rows;
  fill_rows(r, std::string(130, 'N'));
  n.request_write();
  move(n);
  EXPECT_EQ(slot.lines, (std::vector<std::string>{"hubrex: Network setting write completed /5"}));
  EXPECT_EQ(slot.colours, (std::vector<uint32_t>{kGreen}));
  EXPECT_EQ(modified_rows(r), 0);
  const auto wifi = device_lines(kWifiFileId);
  ASSERT_EQ(wifi.size(), 8u);
  EXPECT_EQ(wifi[1], "wifi_network=" + std::string(107, 'N'));  // the whole line holds 120
  EXPECT_EQ(wifi[2], "wifi_password=Tr0ub4dor&3x");  // the device's file carries it as it is
  EXPECT_EQ(device_lines(kUdpFileId).size(), 3u);

  // The operator changes the rows; a read gives the device's values back, the message only
  // once both files are in.
  r.wifi_network_name->set_text("changed");
  r.udp_destination_port->set_value(1);
  r.wifi->set_enabled(false);
  slot.lines.clear();
  n.request_read();
  EXPECT_FALSE(n.read_maps || n.read_modems);  // a hubrex keeps no super-map files
  n.tick();
  drain();
  EXPECT_TRUE(slot.lines.empty());
  n.tick();
  drain();
  EXPECT_EQ(slot.lines, (std::vector<std::string>{"hubrex: Network setting read completed /5"}));
  EXPECT_EQ(r.wifi_network_name->text, std::string(107, 'N'));
  EXPECT_EQ(r.udp_destination_port->value(), 49101);
  EXPECT_TRUE(r.wifi->is_enabled());
  EXPECT_EQ(n.lines, device_lines(kUdpFileId));
}

TEST_F(network_files, a_read_goes_before_a_write_that_waits_for_a_later_tick) {
  tnetwork_device_settings& n = d0->ensure_network_settings();
  fill_rows(d0->rows);
  n.request_write();
  n.request_read();
  n.tick();
  EXPECT_TRUE(d0->request<trobot_async_filet_read>().is_queued());
  EXPECT_FALSE(d0->request<trobot_async_filet_write>().is_queued());
  EXPECT_FALSE(n.read_wifi);
  EXPECT_TRUE(n.read_udp && n.write_wifi && n.write_udp);
  n.tick();  // the read item is still busy: nothing more starts
  EXPECT_TRUE(n.read_udp && n.write_wifi);
  drain();
  move(n);
  EXPECT_FALSE(n.read_udp || n.write_wifi || n.write_udp);
  EXPECT_EQ(device_lines(kWifiFileId).size(), 8u);
}

TEST_F(network_files, a_failed_read_posts_red_and_reads_both_files_again_15_s_later) {
  testsupport::fake_clock clock;
  tnetwork_device_settings& n = d0->ensure_network_settings();
  n.request_read();
  n.write_maps = true;
  sim.net.inject(devsim::fault::silence, 1000);
  n.tick();
  drain();
  sim.net.clear_faults();
  EXPECT_EQ(slot.lines, (std::vector<std::string>{"hubrex: Network setting read failed /10"}));
  EXPECT_EQ(slot.colours, (std::vector<uint32_t>{kRed}));
  EXPECT_FALSE(n.read_udp || n.write_maps);  // a failure drops every request
  EXPECT_DOUBLE_EQ(n.reread_time, clock.now() + 15);
  clock.advance(14.9);
  n.tick();
  EXPECT_FALSE(n.read_wifi || n.read_udp);
  clock.advance(0.1);
  n.tick();  // asks again ...
  EXPECT_TRUE(n.read_wifi && n.read_udp);
  EXPECT_EQ(n.reread_time, 0);
  move(n);  // ... and reads both files
  EXPECT_EQ(slot.lines.back(), "hubrex: Network setting read completed /5");
}

TEST_F(network_files, a_failed_write_posts_only_its_failure_and_leaves_the_rows_modified) {
  tnetwork_device_settings& n = d0->ensure_network_settings();
  fill_rows(d0->rows);
  n.request_write();
  n.read_modems = true;
  sim.net.inject(devsim::fault::silence, 1000);
  n.tick();  // the modems read first: it fails, and drops the writes with it
  drain();
  EXPECT_FALSE(n.write_wifi || n.write_udp);
  n.request_write();
  n.tick();
  drain();
  sim.net.clear_faults();
  EXPECT_EQ(slot.lines.back(), "hubrex: Network setting write failed /10");
  EXPECT_EQ(slot.colours.back(), kRed);
  EXPECT_EQ(n.reread_time, 0);  // a write is not tried again by itself
  EXPECT_FALSE(n.write_udp);
  EXPECT_EQ(modified_rows(d0->rows), 10);
}

TEST_F(network_files, a_file_with_a_bad_number_keeps_the_rows_before_it_and_is_not_read_again) {
  testsupport::fake_clock clock;
  tnetwork_device_settings& n = d0->ensure_network_settings();
  fill_rows(d0->rows);
  // The device's Wi-Fi file as it keeps it: part count, data length, header, the line.
  const std::vector<std::string> file = {"wifi_network=Kept", "wifi_timeout=ten", "wifi_static_ip=10.0.0.9"};
  for (size_t k = 0; k < file.size(); ++k) {
    std::vector<uint8_t> item = {uint8_t(file.size()), 0, uint8_t(file[k].size()), 0, 0, 0, 0, 0};
    item.insert(item.end(), file[k].begin(), file[k].end());
    store->set_file_part(sim.net.modem().address(), 0xF000, uint16_t(k), item);
  }
  n.read_wifi = true;
  move(n);
  EXPECT_EQ(d0->rows.wifi_network_name->text, "Kept");
  EXPECT_EQ(d0->rows.wifi_reconnect_timeout->value(), 300);
  EXPECT_EQ(d0->rows.static_ip_address->text, "192.168.4.20");
  EXPECT_TRUE(d0->rows.wifi->is_enabled());
  EXPECT_EQ(slot.lines, (std::vector<std::string>{"hubrex: Network setting read failed /10"}));
  EXPECT_EQ(n.reread_time, 0);
}

TEST_F(network_files, messages_carry_the_prefix_of_the_device_kind) {
  struct prefix_case {
    const char* name;
    trobot_vodudoduz_parameters* device;
    std::string expected;
  };
  trobot_vodudoduz_parameters* robot = list.robot(7);
  ASSERT_TRUE(robot);
  const prefix_case cases[] = {
      {"hubrex", d0, "hubrex: Network setting read failed /10"},
      {"tarnex", add(12, 54), "hubrex: Network setting read failed /10"},
      {"robot", robot, "Robot 7: Network setting read failed /10"},
      {"plain device", add(13, 42), "Network setting read failed /10"},
  };
  for (const prefix_case& c : cases) {
    SCOPED_TRACE(c.name);
    slot.lines.clear();
    c.device->ensure_network_settings().on_read_done(kUdpFileId, {}, 0, false);
    EXPECT_EQ(slot.lines, (std::vector<std::string>{c.expected}));
  }
  // Other files of the record are not the network settings' to report.
  slot.lines.clear();
  d0->network_settings->on_read_done(7, {}, 0, false);
  d0->network_settings->on_write_done(9, false);
  EXPECT_TRUE(slot.lines.empty());
}

TEST_F(network_files, the_static_address_rows_apply_only_while_static_ip_is_on) {
  struct static_case {
    bool wifi, static_ip, applies;
  };
  const static_case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  tnetwork_device_settings& n = d0->ensure_network_settings();
  for (const static_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wifi " << c.wifi << " static " << c.static_ip);
    d0->rows.wifi->set_enabled(c.wifi);
    d0->rows.static_ip->set_enabled(c.static_ip);
    n.tick();
    EXPECT_EQ(d0->rows.static_ip_address->not_applicable, !c.applies);
    EXPECT_EQ(d0->rows.router_ip_address->not_applicable, !c.applies);
  }
}

// The device record asks for its files when it reads or writes all its blocks, and once it
// comes to show the Wi-Fi/UDP group; a tarnex also asks for the super-map files.
TEST_F(network_files, whole_device_reads_and_writes_ask_for_the_files) {
  d0->rows.wifi_udp->set_visible(true);
  ASSERT_TRUE(read_all_blocks(*d0));
  ASSERT_TRUE(d0->network_settings);
  tnetwork_device_settings& n = *d0->network_settings;
  EXPECT_TRUE(n.read_wifi && n.read_udp);
  EXPECT_FALSE(n.read_maps || n.write_wifi);
  write_all_blocks(*d0, false);
  EXPECT_TRUE(n.write_wifi && n.write_udp);
  drain();
  d0->type_code = 54;
  n.request_read();
  EXPECT_TRUE(n.read_maps && n.read_modems);

  // A device that does not show the group keeps no files.
  trobot_vodudoduz_parameters* beacon = add(14, 42);
  beacon->rows.wifi_udp->set_visible(false);
  write_all_blocks(*beacon, false);
  EXPECT_FALSE(beacon->network_settings);
  drain();
}

// A hubrex or tarnex answers over its own link: 3 tries per item; a device over the radio
// gets 5. The super-map files always go with 128 as the read's second value.
TEST_F(network_files, reads_take_the_tries_of_the_device_kind) {
  struct tries_case {
    const char* name;
    uint8_t type;
    uint16_t file;
    uint8_t tries, second;
  };
  const tries_case cases[] = {
      {"hubrex, Wi-Fi file", kHubrex, kWifiFileId, 3, 128},
      {"tarnex, modems file", 54, kSupermapModemsFileId, 3, 128},
      {"beacon, UDP file", 42, kUdpFileId, 5, 40},
      {"beacon, maps file", 42, kSupermapMapsFileId, 5, 128},
  };
  uint8_t address = 20;
  for (const tries_case& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters& d = *add(address++, c.type);
    tnetwork_device_settings& n = d.ensure_network_settings();
    (c.file == kWifiFileId ? n.read_wifi : c.file == kUdpFileId ? n.read_udp
     : c.file == kSupermapMapsFileId ? n.read_maps : n.read_modems) = true;
    n.tick();
    const auto& read = d.request<trobot_async_filet_read>();
    EXPECT_TRUE(read.is_queued());
    EXPECT_EQ(read.file, c.file);
    EXPECT_EQ(read.mode, c.tries);
    EXPECT_EQ(read.third, c.second);
    drain();
  }
}
