// The super-map files as device 0's network settings move them: 100-byte parts that all
// carry the count, the bytes of a read taken back in order (a part echoing another file
// refuses the read), one transfer at a time with reads first, and the super-map command
// that carries at most 50 data bytes.
#include "devices/blocks/network_settings.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"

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
  EXPECT_NE(std::find(info.lines.begin(), info.lines.end(), "hubrex: Super-map file read completed /5"),
            info.lines.end());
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
