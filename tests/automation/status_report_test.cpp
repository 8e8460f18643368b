// The status report over a device list made in the test: which devices it lists and what
// its text helpers say of versions never read, sleeping devices and positions.
#include <gtest/gtest.h>

#include "automation/commands/status_report.h"
#include "base/messages/message_slots.h"
#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"

namespace vz {
namespace {

// Leaves the device awake and fully identified, with firmware 8.47.6 and three state answers. Each
// test then changes one or two fields, so a difference in its report line comes from that change
// alone.
void identify(trobot_vodudoduz_parameters& d, uint8_t type) {
  d.active = true;
  d.type_code = type;
  d.firmware_major = 8, d.firmware_minor = 47, d.firmware_build = 6;
  d.version_known = true;
  d.set_init_confirmed(true);
  d.mark_identification_read();
  d.state_answer_count = 3;
}

// The list is built on the first call, is never freed and is shared by the tests of this file.
// What a test sets stays set, so the test that expects only the modem has to run before those that
// fill addresses 3 to 6 and 20.
trobots_list& device_list() {
  static trobots_list* list = [] {
    create_message_slots();
    // Another test in the same process may have filled the string table already, so it is built
    // only when empty.
    if (string_entry_count() == 0) build_string_table();
    auto* made = new trobots_list();
    identify(*made->device0(), 48);
    return made;
  }();
  return *list;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The four lines are the title, the policy line, the counts and one line for the modem. The zero
// counts show that the modem itself is not counted as a beacon or a rovik.
TEST(status_report, only_the_modem_gives_three_lines_and_the_bound_unit) {
  trobots_list& list = device_list();
  const auto lines = status_report_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "STATUS");
  EXPECT_EQ(lines[1].rfind("tx_policy=", 0), 0u);
  EXPECT_EQ(lines[2], "active beacons=0 roviks=0");
  EXPECT_TRUE(has(lines[3], "   type=48  ver=8.47.6  addr=0  def=")) << lines[3];
  EXPECT_TRUE(has(lines[3], "  stateok=3  raw[22]=00 raw[23]=00 raw[28]=00 raw[34]=00")) << lines[3];
  (void)list;
}

// Each listed device adds two lines after the first four, so devices 3, 4, 5 and 6 start at
// indexes 4, 6, 8 and 10, and twelve lines come out in all.
TEST(status_report, versions_positions_and_which_devices_are_listed) {
  trobots_list& list = device_list();
  trobot_vodudoduz_parameters& never_read = *list.device(3);
  identify(never_read, 56);
  never_read.version_known = false;
  trobot_vodudoduz_parameters& asleep = *list.device(4);
  identify(asleep, 56);
  asleep.sleeping = true;
  trobot_vodudoduz_parameters& at_origin = *list.device(5);
  identify(at_origin, 56);
  trobot_vodudoduz_parameters& placed = *list.device(6);
  identify(placed, 56);
  // Millimetres are printed as metres with three decimals: 12345 becomes 12.345 and -250 becomes
  // -0.250.
  placed.rows.coordinates->x_mm = 12345;
  placed.rows.coordinates->y_mm = -250;
  // The byte is set but the answer count is zero, so the report must say raw=none and not show the
  // stale AB.
  placed.last_state_data[22] = 0xAB;
  placed.state_answer_count = 0;
  trobot_vodudoduz_parameters& gone = *list.device(9);
  identify(gone, 56);
  // The sleeping flag is not set either, which is what drops the device; device 4 stays listed
  // because it is asleep.
  gone.active = false;

  const auto lines = status_report_lines();
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  ASSERT_EQ(lines.size(), 4u + 2 * 4) << all;
  EXPECT_TRUE(has(lines[4], "dev 3  name=")) << lines[4];
  EXPECT_TRUE(has(lines[4], "  ver=? (never read)  ")) << lines[4];
  EXPECT_TRUE(has(lines[6], "dev 4  ")) << lines[6];
  EXPECT_TRUE(has(lines[6], "  ver=? (sleeping - last known 8.47.6, NOT confirmed now)  sleeping=TRUE  awake=FALSE"))
      << lines[6];
  EXPECT_TRUE(has(lines[6], "  X=? Y=?  [")) << lines[6];
  EXPECT_TRUE(has(lines[8], "dev 5  ")) << lines[8];
  EXPECT_TRUE(has(lines[8], "  X=? Y=?  [")) << "a device at exactly (0, 0): " << lines[8];
  EXPECT_TRUE(has(lines[10], "dev 6  ")) << lines[10];
  EXPECT_TRUE(has(lines[10], "  stateok=0 raw=none  X=12.345 Y=-0.250  [clk owed=")) << lines[10];
  EXPECT_FALSE(has(all, "dev 9 ")) << "neither awake nor sleeping: not listed";
  EXPECT_EQ(lines[11].rfind("  [nosleep=", 0), 0u) << lines[11];
}

TEST(status_report, text_helpers) {
  trobot_vodudoduz_parameters& d = *device_list().device(20);
  identify(d, 56);
  EXPECT_EQ(device_cpu_text(d), "?");
  EXPECT_EQ(device_cpu_full_text(d), "?");
  // The full text is the twelve bytes in array order, two upper-case hex digits each with leading
  // zeros kept, so 0x01 gives 01.
  d.cpu_id = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(device_cpu_full_text(d), "123456789ABCDEF001020304");
  EXPECT_NE(device_cpu_text(d), "?");
  struct row {
    int32_t state;
    const char* text;
  } defaults[] = {{1, "-d"}, {2, "no"}, {0, "?"}};
  // State 0 stands for the unknown case and gives a question mark, unlike 2, which is a definite
  // no.
  for (const row& r : defaults) {
    d.set_settings_default_state(r.state);
    EXPECT_EQ(device_defaults_text(d), r.text) << r.state;
  }
  d.state_answer_count = 0;
  EXPECT_EQ(device_state_raw_text(d), "  stateok=0 raw=none");
  d.state_answer_count = 7;
  d.last_state_data[23] = 0x0F;
  d.last_state_data[34] = 0xC0;
  EXPECT_EQ(device_state_raw_text(d), "  stateok=7  raw[22]=00 raw[23]=0F raw[28]=00 raw[34]=C0");
}

}  // namespace
}  // namespace vz
