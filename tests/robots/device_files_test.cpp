// Device files held as lines: the checksum the device reports is checked against the
// lines' own, reads and writes back off after failures, and a read is taken only whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robots/files/device_files.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

// Builds one item by hand. Value initialisation zeroes what isn't set here, so the part of the
// data area past the line reads as zero. The copy has no bound of its own: data must fit the 120
// bytes an item holds. An item with a false length has to be altered afterwards, as the length cap
// test does.
filet_item item(uint16_t file, uint16_t index, uint16_t count, const std::vector<uint8_t>& data, uint8_t echo = 0,
                uint16_t sum = 0) {
  filet_item it{};
  it.file_code = file;
  it.part = index;
  it.parts = count;
  it.length = uint8_t(data.size());
  it.header[0] = echo;
  set_item_file_sum(it, sum);
  std::copy(data.begin(), data.end(), it.data);
  return it;
}

// The items a device answers for lines, the checksum in the last one.
std::vector<filet_item> answer(uint8_t file, const std::vector<std::vector<uint8_t>>& lines) {
  std::vector<filet_item> out;
  for (size_t i = 0; i < lines.size(); ++i)
    out.push_back(item(file, uint16_t(i), uint16_t(lines.size()), lines[i], file,
                       i + 1 == lines.size() ? lines_sum(lines) : 0));
  return out;
}

}  // namespace

// An empty line still counts, because its CRC is the start value 0xFFFF. The sum wraps at 16 bits:
// 0x4B37 + 0xFFFF = 0x14B36 is kept as 0x4B36, and three empty lines give 0x2FFFD, kept as 0xFFFD.
TEST(device_files, checksum_is_the_sum_of_the_line_crcs_modulo_65536) {
  const std::vector<uint8_t> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};  // CRC 0x4B37
  struct row {
    const char* name;
    std::vector<std::vector<uint8_t>> lines;
    uint16_t sum;
  } rows[] = {
      {"no line", {}, 0},
      {"one empty line", {{}}, 0xFFFF},
      {"the check string", {digits}, 0x4B37},
      {"two lines carry over 16 bits", {digits, {}}, uint16_t(0x4B37 + 0xFFFF)},
      {"three empty lines", {{}, {}, {}}, uint16_t(3 * 0xFFFF)},
  };
  for (const row& r : rows) {
    tdevice_file f(8);
    f.lines = r.lines;
    f.compute_sum();
    EXPECT_EQ(f.sum, r.sum) << r.name;
  }
}

TEST(device_files, bytes_outside_the_lines_read_as_zero_and_writes_lengthen_a_line) {
  tdevice_file f(8);
  f.set_byte(0, 5, 1);  // no line yet: nothing happens
  EXPECT_TRUE(f.lines.empty());
  f.lines = {{}, {7, 8}};
  // Writing at index 38 of an empty line grows it to 39 bytes, the gap filled with zeros.
  f.set_byte(0, 38, 0xAB);
  ASSERT_EQ(f.lines[0].size(), 39u);
  EXPECT_EQ(f.lines[0][37], 0);
  EXPECT_EQ(f.get_byte(0, 38), 0xAB);
  EXPECT_EQ(f.get_byte(1, 1), 8);
  EXPECT_EQ(f.get_byte(1, 2), 0);  // index equal to the line's length
  EXPECT_EQ(f.get_byte(2, 0), 0);  // line index equal to the number of lines
  f.set_byte(1, 0, 9);
  EXPECT_EQ(f.lines[1], (std::vector<uint8_t>{9, 8}));
}

TEST(device_files, attempts_back_off_1_1_1_4_9_16_seconds_and_a_read_clears_both_back_offs) {
  testsupport::fake_clock clock;
  tdevice_file f(7);
  EXPECT_TRUE(f.read_due());
  EXPECT_TRUE(f.write_due());
  // The first three attempts wait one second each; from there the wait is the square of the
  // attempts less two: the 4th waits 2 * 2 = 4, the 6th 4 * 4 = 16.
  const double waits[] = {1, 1, 1, 4, 9, 16};
  for (double w : waits) {
    f.note_read_attempt();
    f.note_write_attempt();
    EXPECT_DOUBLE_EQ(f.read_due_time - clock.now(), w) << f.read_tries;
    EXPECT_DOUBLE_EQ(f.write_due_time - clock.now(), w) << f.write_tries;
    EXPECT_FALSE(f.read_due());
    clock.advance(w - 0.01);
    EXPECT_FALSE(f.read_due());
    clock.advance(0.01);
    EXPECT_TRUE(f.read_due());
    EXPECT_TRUE(f.write_due());
  }
  // The write was due again after the loop. This attempt puts it off once more, so the checks
  // below show that the load itself, with the clock standing still, makes it due.
  f.note_write_attempt();
  // The second argument is the index of the last item, not a count, so -1 means none.
  f.load_items(nullptr, -1);  // a read that brought no item
  EXPECT_TRUE(f.read_done);
  EXPECT_FALSE(f.has_items);
  EXPECT_TRUE(f.lines.empty());
  EXPECT_FALSE(f.read_due());  // done: never due until reset
  EXPECT_EQ(f.write_tries, 0);
  EXPECT_TRUE(f.write_due());
  f.reset_read();
  EXPECT_TRUE(f.read_due());
}

TEST(device_files, the_list_hands_out_due_reads_in_the_order_files_were_added) {
  testsupport::fake_clock clock;
  tdevice_files files;
  files.add(8);
  files.add(7);
  EXPECT_EQ(files.first_unread()->id, 8);
  // Handing a file out counts as its attempt and puts it off for a second. That is why the next
  // call moves on to file 7 and the third, at the same clock time, finds nothing.
  tdevice_file* first = files.next_due_read();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 8);
  EXPECT_EQ(first->read_tries, 1);
  EXPECT_TRUE(files.find(7)->read_due());  // the second stays due, its attempt not counted
  EXPECT_EQ(files.find(7)->read_tries, 0);
  EXPECT_EQ(files.next_due_read()->id, 7);
  EXPECT_EQ(files.next_due_read(), nullptr);
  // Loading no items still marks a file as read, which takes it off the unread list until the
  // reads are reset.
  files.find(8)->load_items(nullptr, -1);
  files.find(7)->load_items(nullptr, -1);
  EXPECT_EQ(files.first_unread(), nullptr);
  files.reset_reads();
  EXPECT_EQ(files.first_unread()->id, 8);
  EXPECT_EQ(files.find(9), nullptr);
}

TEST(device_files, load_items_takes_each_items_data_length_capped_at_the_data_area) {
  std::vector<filet_item> items = {item(9, 0, 2, {1, 2, 3}), item(9, 1, 2, {}, 9, 0x1234)};
  items[1].length = 200;  // beyond the 120 bytes an item holds
  tdevice_file f(9);
  f.lines = {{5}};
  // Index 1 is the last of two items. The old line {5} is replaced, not added to, and the device's
  // sum comes from the last item: 0x1234, not the 0 of the first.
  f.load_items(items.data(), 1);
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0], (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(f.lines[1].size(), 120u);
  EXPECT_EQ(f.device_sum, 0x1234);
  EXPECT_TRUE(f.has_items);
}

TEST(device_files, a_read_is_taken_only_whole_and_intact_else_the_file_keeps_its_lines) {
  const std::vector<std::vector<uint8_t>> lines = {std::vector<uint8_t>(120, 0x5A), {1, 2, 3}, {}};
  struct row {
    const char* name;
    std::vector<filet_item> items;
    // The item count the device reports, checked against the items that really came: 3 against 2
    // when one is missing.
    int reported;
    bool ok;
    const char* reason;  // nullptr: taken
  };
  // Each call starts from a fresh good answer and changes one thing, so a refusal can have only
  // that cause.
  auto spoiled = [&](auto change) {
    auto items = answer(9, lines);
    change(items);
    return items;
  };
  const row rows[] = {
      {"whole and intact", answer(9, lines), 3, true, nullptr},
      {"the request failed", answer(9, lines), 3, false, "did not finish"},
      {"an item missing", spoiled([](auto& v) { v.pop_back(); }), 3, true, "2 of 3 items arrived"},
      {"an item of another file", spoiled([](auto& v) { v[1].header[0] = 8; }), 3, true, "belongs to file 8"},
      {"items out of order", spoiled([](auto& v) { std::swap(v[0].part, v[1].part); }), 3, true, "came as item"},
      {"a line spoiled on the way", spoiled([](auto& v) { v[1].data[0] ^= 1; }), 3, true, "checksum"},
      {"a wrong checksum reported", spoiled([](auto& v) { set_item_file_sum(v[2], 0); }), 3, true, "checksum"},
      {"echo 0 is the file's own", spoiled([](auto& v) { v[0].header[0] = 0; }), 3, true, nullptr},
  };
  for (const row& r : rows) {
    tdevice_file f(9);
    f.lines = {{0xEE}};
    // Starts above zero so that both outcomes show: a taken read clears the count, a refused one
    // leaves it at 2.
    f.read_tries = 2;
    std::string error;
    const bool taken = f.take_read(r.items, r.reported, r.ok, error);
    EXPECT_EQ(taken, r.reason == nullptr) << r.name << ": " << error;
    if (taken) {
      EXPECT_EQ(f.lines, lines) << r.name;
      EXPECT_EQ(f.sum, f.device_sum) << r.name;
      EXPECT_TRUE(f.read_done);
      EXPECT_EQ(f.read_tries, 0);
    } else {
      EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
      EXPECT_EQ(f.lines, (std::vector<std::vector<uint8_t>>{{0xEE}})) << r.name;
      EXPECT_FALSE(f.read_done) << r.name;
      EXPECT_EQ(f.read_tries, 2) << r.name;  // the attempt stays counted: the back-off holds
    }
  }
}

TEST(device_files, an_empty_file_reads_as_no_lines_although_the_device_answers_one_item) {
  tdevice_file f(7);
  f.lines = {{1}};
  std::string error;
  // The reported count of 0 decides, not the item that arrived: its bytes {4, 4} must not become a
  // line.
  ASSERT_TRUE(f.take_read({item(7, 0, 0, {4, 4}, 7)}, 0, true, error)) << error;
  EXPECT_TRUE(f.lines.empty());
  EXPECT_FALSE(f.has_items);
  EXPECT_TRUE(f.read_done);
}

TEST(device_files, write_items_carry_one_line_each_and_a_line_too_long_sends_nothing) {
  tdevice_file f(8);
  f.lines = {{1, 2}, std::vector<uint8_t>(120, 3), {}};
  std::vector<filet_item> items;
  std::string error;
  ASSERT_TRUE(f.write_items(items, error));
  ASSERT_EQ(items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].file_code, 8);
    EXPECT_EQ(items[i].part, i);
    EXPECT_EQ(items[i].parts, 3);
    EXPECT_EQ(items[i].length, f.lines[i].size());
    // A written item has neither echo nor checksum in its header; those belong to the device's
    // answer.
    for (uint8_t b : items[i].header) EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(items[1].data[119], 3);
  f.lines.push_back(std::vector<uint8_t>(121, 1));
  EXPECT_FALSE(f.write_items(items, error));
  EXPECT_TRUE(items.empty());
  EXPECT_NE(error.find("line 3 of file 8 has 121 bytes"), std::string::npos) << error;
}
