/*
 * Tests the loaders that turn a firmware file into a flash image: Intel HEX text, a package taken
 * byte for byte, and a plain file sent behind a header with its name. Helpers build HEX records as
 * text, the fixture writes them to a temporary folder, and a loader reads the path into the
 * fixture's image. The tests then check the load result and the image's bytes and ranges. Several
 * tests load file after file into one image without a reset, so a load has to replace what the one
 * before it left.
 */
#include "firmware/fw_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "support/temp_folder.h"

namespace {

using vz::fw_image;
using vz::fw_range;

// One Intel HEX record with its checksum.
std::string rec(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  char buf[16];
  // The sum covers the count, both address bytes, the type and the data. For ext(0x0801) it is 2 +
  // 0 + 0 + 4 + 8 + 1 = 0x0F, so that record ends in F1.
  uint32_t sum = static_cast<uint32_t>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(buf, sizeof(buf), ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  std::string line = buf;
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof(buf), "%02X", b);
    line += buf;
    sum += b;
  }
  // The checksum brings the record's bytes to zero modulo 256. The outer mask matters when the
  // sum's low byte is 0: 0x100 would otherwise print as three digits.
  std::snprintf(buf, sizeof(buf), "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + buf;
}
std::string ext(uint16_t upper) { return rec(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}); }
// Bytes count up from first, so a value tells its place in the record: data(0x0010, 16, 0x80)
// holds 0x80 to 0x8F.
std::string data(uint16_t address, uint8_t count, uint8_t first = 0x10) {
  std::vector<uint8_t> bytes;
  for (uint8_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return rec(0, address, bytes);
}
const std::string kEof = ":00000001FF";

class fw_image_test : public ::testing::Test {
 protected:
  void SetUp() override { vz::strings_init(); }

  std::string write(const std::string& name, const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return write_bytes(name, text);
  }
  std::string write_bytes(const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    // Binary mode keeps the line ends as given on any platform. The temporary stream closes at the
    // end of this statement, before a loader opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static void expect_empty(const fw_image& image) {
    // An empty image still counts one range, an open slot with nothing in it, which
    // filled_ranges() leaves out.
    EXPECT_EQ(image.range_count(), 1);
    EXPECT_TRUE(image.filled_ranges().empty());
    EXPECT_EQ(image.main_image()[0x10000], 0xFF);
    EXPECT_EQ(image.appended_size(), 0);
  }

  testsupport::temp_folder dir;
  fw_image image;
};

TEST_F(fw_image_test, a_good_file_fills_flash_offsets_and_one_range) {
  // The upper half 0x0801 gives 0x08010000, stored less the ARM flash base 0x08000000, at 0x10000.
  // The second record begins where the first ends, so both make one range with the exclusive end
  // 0x10020. The start address record names the flash base itself, so reading goes on to the end
  // record and five lines are counted.
  const std::string path =
      write("beacon.hex", {ext(0x0801), data(0x0000, 16), data(0x0010, 16, 0x80), rec(5, 0, {0x08, 0, 0, 0}), kEof});
  const vz::fw_load_result r = vz::fw_hex_load(image, path);
  ASSERT_TRUE(r.ok) << r.refusal;
  EXPECT_EQ(r.lines, 5);
  EXPECT_TRUE(image.arm());
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0x10000, 0x10020}}));
  EXPECT_EQ(image.main_image()[0x10000], 0x10);
  EXPECT_EQ(image.main_image()[0x1001F], 0x8F);
  EXPECT_EQ(image.main_image()[0x10020], 0xFF);
  EXPECT_EQ(image.main_image()[0x0FFFF], 0xFF);
}

TEST_F(fw_image_test, lines_with_unix_ends_read_the_same) {
  const vz::fw_load_result r = vz::fw_hex_load(image, write("lf.hex", {data(0x100, 4), kEof}, "\n"));
  ASSERT_TRUE(r.ok) << r.refusal;
  EXPECT_FALSE(image.arm());  // no ARM base seen: offsets as written
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0x100, 0x104}}));
}

// Every malformed kind is refused with its reason, and nothing of the file stays loaded.
TEST_F(fw_image_test, malformed_files_are_refused_with_their_reason_and_leave_nothing) {
  struct bad_case {
    const char* what;
    std::vector<std::string> lines;
    std::string reason;
  };
  std::string bad_sum = data(0x0000, 4);
  // The last digit is changed to one it surely was not, so the record keeps its length and fails
  // only by its checksum.
  bad_sum.back() = bad_sum.back() == '0' ? '1' : '0';
  std::string cut = data(0x0000, 16);
  cut.resize(cut.size() - 8);
  // A record of n bytes takes 11 + 2n characters: 19 for 4 bytes, 43 for 16, 257 for 123, and 521
  // for the count FF of the endless line. Columns count from 1, so the character replaced at index
  // 9 is at column 10. At the 4 MiB limit, 0x3FFFF8 + 16 ends at 0x400008, while 0x08400000 less
  // the flash base is already 0x400000.
  const std::vector<bad_case> cases = {
      {"no colon", {data(0, 4).substr(1), kEof}, "Error. Line begins not with colons. It is not hex-file."},
      {"empty line inside", {data(0, 4), "", kEof}, "Error. Line begins not with colons. It is not hex-file."},
      {"checksum", {data(0x20, 4), bad_sum, kEof}, "Error of checksum in line 2"},
      {"digits missing", {cut, kEof}, "The record in line 1 is cut off: it takes 43 characters, the line has 35"},
      {"characters after the checksum", {data(0, 4) + "0", kEof},
       "Line 1 goes on after its record: the record takes 19 characters, the line has 20"},
      {"record longer than a line", {data(0, 123), kEof},
       "The record in line 1 is cut off: it takes 257 characters, the line has 255"},
      {"one endless line", {":" + std::string(100000, 'F')},
       "The record in line 1 is cut off: it takes 521 characters, the line has 255"},
      {"non-hex digit", {data(0, 4).replace(9, 1, "G"), kEof}, "Not a hexadecimal digit in line 1: \"G\" at column 10"},
      {"control character", {data(0, 4).replace(12, 1, "\t"), kEof}, "Not a hexadecimal digit in line 1: code 9 at column 13"},
      {"cut in the second line", {data(0, 4), data(4, 4).substr(0, 15), kEof},
       "The record in line 2 is cut off: it takes 19 characters, the line has 15"},
      {"end record with another checksum", {data(0, 4), ":00000001FE"}, "Strange end-file record: :00000001FE"},
      {"end record with a byte", {data(0, 4), ":01000001FF00"}, "Strange end-file record: :01000001FF00"},
      {"segment address", {rec(2, 0, {0x10, 0}), kEof}, "Hex-86 format is not supported. (Segment address record)"},
      {"start segment (type 03)", {data(0, 4), rec(3, 0, {0, 0, 0, 0}), kEof},
       "Unknown line in hex-file (type of record 03), line: 2"},
      {"type 06", {rec(6, 0, {}), kEof}, "Unknown line in hex-file (type of record 06), line: 1"},
      {"extended address with 4 bytes", {rec(4, 0, {0, 0, 0, 1}), kEof},
       "Record \"extended linear address record\" is incorrect"},
      {"extended address at non-zero address", {rec(4, 2, {0, 1}), kEof},
       "Record \"extended linear address record\" is incorrect"},
      {"data past 4 MiB", {ext(0x003F), data(0xFFF8, 16), kEof}, "Addresses must not exceed 400000h"},
      {"extended address of the window's end", {ext(0x0840), kEof}, "Addresses must not exceed 400000h"},
      {"address with bit 31", {ext(0x8000), data(0, 4), kEof}, "Addresses must not exceed 400000h"},
      {"folded address with bit 31", {ext(0xF800), data(0, 4), kEof}, "Addresses must not exceed 400000h"},
      {"ARM then plain", {ext(0x0801), data(0, 4), ext(0x0001), data(0, 4), kEof}, "mixed ARM and none-ARM addresses"},
      {"no end record", {ext(0x0801), data(0, 16)}, "The file ends without an end-of-file record"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    image.reset();
    vz::fw_hex_load(image, write("ok.hex", {ext(0x0801), data(0x1000, 8), kEof}));  // something loaded before
    // The image holds a good load at this point, so a refused file must also drop the earlier
    // content and not just its own records.
    const vz::fw_load_result r = vz::fw_hex_load(image, write("bad.hex", c.lines));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.refusal, c.reason);
    expect_empty(image);
  }
}

TEST_F(fw_image_test, a_plain_start_address_ends_the_file_and_an_arm_one_is_checked) {
  // Any entry point but the flash base ends the main section at once, accepted.
  vz::fw_load_result r = vz::fw_hex_load(image, write("entry.hex", {data(0, 4), rec(5, 0, {0x08, 0, 1, 0xC1}), "junk"}));
  EXPECT_TRUE(r.ok) << r.refusal;
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0, 4}}));
  // An entry point equal to the flash base does not end the section early and has its checksum
  // checked. The right ending EF is changed to E0 here.
  std::string base = rec(5, 0, {0x08, 0, 0, 0});
  base.back() = base.back() == '0' ? '1' : '0';
  r = vz::fw_hex_load(image, write("base.hex", {data(0, 4), base, kEof}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Error of checksum in line 2");
}

TEST_F(fw_image_test, ranges_merge_only_while_records_touch) {
  struct range_case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<fw_range> ranges;
  };
  // A record joins only the range written last, and only when it starts at that range's end. In
  // the out of order case the third record starts at 0x20, where the first range ends, but the
  // last range ended at 0x10, so a new one opens. Across the 64 KiB boundary 0xFFF0 + 16 is
  // 0x10000, where the next record starts, so one range remains.
  const std::vector<range_case> cases = {
      {"across a 64 KiB boundary with one range",
       {ext(0x0800), data(0xFFF0, 16), ext(0x0801), data(0x0000, 16), kEof},
       {{0xFFF0, 0x10010}}},
      {"an extended address opens a slot once two ranges exist",
       {data(0x0000, 4), data(0x0100, 4), ext(0x0001), data(0x0000, 4), kEof},
       {{0, 4}, {0x100, 0x104}, {0x10000, 0x10004}}},
      {"out of order records open new ranges",
       {data(0x0010, 16), data(0x0000, 16), data(0x0020, 16), kEof},
       {{0x10, 0x20}, {0x0, 0x10}, {0x20, 0x30}}},
      {"a record without bytes fills nothing", {data(0x40, 0), data(0x0000, 4), kEof}, {{0, 4}}},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(c.what);
    const vz::fw_load_result r = vz::fw_hex_load(image, write("r.hex", c.lines));
    ASSERT_TRUE(r.ok) << r.refusal;
    EXPECT_EQ(image.filled_ranges(), c.ranges);
  }
}

TEST_F(fw_image_test, the_range_table_holds_997_ranges_in_use) {
  auto file_of = [](int ranges, const std::string& ending) {
    std::vector<std::string> lines;
    // Two bytes at steps of eight leave a gap of six, so no records touch and each takes a range.
    // The highest address, 997 * 8 = 7976, still fits the 16-bit field.
    for (int i = 0; i < ranges; ++i) lines.push_back(data(static_cast<uint16_t>(i * 8), 2));
    lines.push_back(ending);
    return lines;
  };
  vz::fw_load_result r = vz::fw_hex_load(image, write("997.hex", file_of(997, kEof)));
  ASSERT_TRUE(r.ok) << r.refusal;
  EXPECT_EQ(image.range_count(), 997);
  EXPECT_EQ(image.range(997), (fw_range{996 * 8, 996 * 8 + 2}));

  r = vz::fw_hex_load(image, write("998.hex", file_of(998, kEof)));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Too much ranges of addresses: more than 1000");
  expect_empty(image);
  // A start address record ends the section without the record checks; the limit holds.
  r = vz::fw_hex_load(image, write("998s.hex", file_of(998, rec(5, 0, {0, 0, 1, 0}))));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Too much ranges of addresses: more than 1000");
}

TEST_F(fw_image_test, the_appended_section_follows_an_empty_line_and_a_comment) {
  const std::vector<std::string> main = {ext(0x0801), data(0x0000, 16), kEof};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> lines = main;
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  vz::fw_load_result r = vz::fw_hex_load(
      image, write("two.hex", with({"ignored text", "", "; second image", ext(0x0810), data(0x0000, 16, 0x40),
                                    data(0x0020, 4, 0x60), kEof, data(0x0100, 4)})));
  ASSERT_TRUE(r.ok) << r.refusal;
  // The first data record sets the base: 0x08100000 less the flash base is 0x100000. The last
  // record before the end record stops at 0x20 + 4 = 0x24, which is the size; the record after the
  // end record adds nothing.
  EXPECT_EQ(image.appended_base(), 0x100000);
  EXPECT_EQ(image.appended_size(), 0x24);
  EXPECT_EQ(image.appended_image()[0], 0x40);
  EXPECT_EQ(image.appended_image()[0x10], 0xFF);  // the gap keeps 0xFF
  EXPECT_EQ(image.appended_image()[0x20], 0x60);
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0x10000, 0x10010}}));  // untouched
  EXPECT_EQ(r.lines, 3 + 4);  // separator lines are not counted

  // The size is the end of the last record, not the largest end.
  r = vz::fw_hex_load(image, write("back.hex", with({"", ";", ext(0x0810), data(0x0000, 4), data(0x0020, 4), data(0x0008, 4), kEof})));
  ASSERT_TRUE(r.ok) << r.refusal;
  EXPECT_EQ(image.appended_size(), 0x0C);

  // Both marks are needed, the empty line and then the one with a semicolon. If either is absent
  // the tail is left out, and the load still succeeds with the main section alone.
  for (const auto& tail : {std::vector<std::string>{";", ext(0x0810), data(0, 4)},    // no empty line
                           std::vector<std::string>{"", ext(0x0810), data(0, 4)}}) {  // no ';' line
    r = vz::fw_hex_load(image, write("ignored.hex", with(tail)));
    ASSERT_TRUE(r.ok) << r.refusal;
    EXPECT_EQ(image.appended_size(), 0);
  }

  // The base comes from the first data record, here 0x100100, so a later record at 0x100000 lies
  // below it. The refusal drops the whole load, the good main section with it.
  r = vz::fw_hex_load(image, write("below.hex", with({"", ";", ext(0x0810), data(0x0100, 4), data(0x0000, 4), kEof})));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Wrong address in hex file");
  expect_empty(image);

  r = vz::fw_hex_load(image, write("badsum.hex", with({"", ";", data(0x0100, 4).replace(9, 2, "00"), kEof})));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Error of checksum in line 4");  // line numbers go on from the main section
}

TEST_F(fw_image_test, the_reader_reports_every_hundred_lines) {
  struct recorder : vz::fw_load_progress {
    std::vector<std::pair<int32_t, int32_t>> calls;
    void lines_read(int32_t lines, int32_t percent) override { calls.emplace_back(lines, percent); }
  } progress;
  std::vector<std::string> lines;
  // The 249 data records and the end record make 250 lines, so calls come at 100 and 200 and the
  // end brings no third. The percentages hold by bytes too: 100 * 21 of 5242 bytes is just over
  // 40.
  for (int i = 0; i < 249; ++i) lines.push_back(data(static_cast<uint16_t>(i * 4), 4));
  lines.push_back(kEof);
  ASSERT_TRUE(vz::fw_hex_load(image, write("long.hex", lines), &progress).ok);
  ASSERT_EQ(progress.calls.size(), 2u);
  EXPECT_EQ(progress.calls[0].first, 100);
  EXPECT_EQ(progress.calls[1].first, 200);
  EXPECT_EQ(progress.calls[0].second, 40);  // 100 of 250 equal lines
  EXPECT_EQ(progress.calls[1].second, 80);
}

TEST_F(fw_image_test, short_and_missing_files) {
  vz::fw_load_result r = vz::fw_hex_load(image, write_bytes("tiny.hex", kEof.substr(0, 5)));
  // The size goes into the warning, and a file that is not there counts as size -1.
  EXPECT_EQ(r.warning, "Too short file: size= 5");
  EXPECT_FALSE(r.ok);
  r = vz::fw_hex_load(image, dir.file("none.hex"));
  EXPECT_EQ(r.warning, "Too short file: size= -1");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.refusal.find("none.hex"), std::string::npos);
  r = vz::fw_bin_load(image, dir.file("none.gz"));
  EXPECT_FALSE(r.ok);
}

TEST_F(fw_image_test, a_package_is_taken_byte_for_byte) {
  // The length 5 is passed because the data has a zero byte inside, where a plain C string would
  // end.
  ASSERT_TRUE(vz::fw_bin_load(image, write_bytes("fw.gz", std::string("\x1f\x8b\x08\x00\x01", 5))).ok);
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0, 5}}));
  EXPECT_EQ(image.main_image()[0], 0x1F);
  EXPECT_EQ(image.main_image()[4], 0x01);
  EXPECT_EQ(image.main_image()[5], 0xFF);

  ASSERT_TRUE(vz::fw_bin_load(image, write_bytes("full.gz", std::string(vz::kFwImageSize, '\x5A'))).ok);
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0, vz::kFwImageSize}}));

  vz::fw_load_result r = vz::fw_bin_load(image, write_bytes("big.gz", std::string(vz::kFwImageSize + 1, '\x5A')));
  EXPECT_EQ(r.refusal, "Too large file");
  expect_empty(image);
  r = vz::fw_bin_load(image, write_bytes("empty.gz", ""));
  EXPECT_FALSE(r.ok);
  expect_empty(image);
}

TEST_F(fw_image_test, a_named_file_travels_behind_its_name_header) {
  ASSERT_TRUE(vz::fw_named_file_load(image, write_bytes("readme.txt", "hello")).ok);
  // The header takes 32 bytes: the name without its folder, then zeros. The content starts at 32,
  // so five bytes end at 37, and the range covers header and content together.
  const auto main = image.main_image();
  EXPECT_EQ(std::string(main.begin(), main.begin() + 10), "readme.txt");
  for (int i = 10; i < 32; ++i) EXPECT_EQ(main[i], 0) << i;
  EXPECT_EQ(std::string(main.begin() + 32, main.begin() + 37), "hello");
  EXPECT_EQ(main[37], 0xFF);
  EXPECT_EQ(image.filled_ranges(), (std::vector<fw_range>{{0, 37}}));

  // Header and content share the image: 32 + (size - 31) is one byte too many, while 32 + (size -
  // 32) fills it to the last byte.
  vz::fw_load_result r =
      vz::fw_named_file_load(image, write_bytes("big.bin", std::string(vz::kFwImageSize - 31, '\x01')));
  EXPECT_EQ(r.refusal, "Too large file");
  EXPECT_TRUE(vz::fw_named_file_load(image, write_bytes("fits.bin", std::string(vz::kFwImageSize - 32, '\x01'))).ok);
}

TEST_F(fw_image_test, name_headers_cut_the_name_and_keep_the_extension) {
  struct header_case {
    std::string path;
    std::string text;  // the header's characters before its zeros; "" when refused
  };
  // A header holds at most 31 characters and a closing zero. The extension is kept whole and the
  // name gets the rest: .cfg takes 4, which leaves 27 for robot_settings_for_the_seco. An
  // extension of 31 characters, dot included, pushes the name out altogether, and one of 32 is
  // refused.
  const std::vector<header_case> cases = {
      {"/data/readme.txt", "readme.txt"},
      {"C:\\fw\\robot_settings_for_the_second_floor.cfg", "robot_settings_for_the_seco.cfg"},
      {"no_extension_but_a_name_longer_than_31", "no_extension_but_a_name_longer_"},
      {"x." + std::string(30, 'e'), "." + std::string(30, 'e')},
      {"x." + std::string(31, 'e'), ""},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.path);
    std::array<uint8_t, vz::kFwNameHeaderSize> header{};
    const bool ok = vz::fw_name_header(c.path, header);
    EXPECT_EQ(ok, !c.text.empty());
    if (!ok) continue;
    ASSERT_LE(c.text.size(), 31u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data())), c.text);
    EXPECT_EQ(header[31], 0);
  }
  EXPECT_EQ(vz::fw_named_file_load(image, write_bytes("x." + std::string(31, 'e'), "1")).refusal, "Wrong file name");
}

TEST_F(fw_image_test, the_file_name_chooses_the_write_mode) {
  // Letter case does not matter and only the last extension counts, so notes.hex.txt is a named
  // file. In /a/hex there is no dot, so hex is a name and not an extension.
  EXPECT_EQ(vz::fw_write_mode_for_file("/a/b/Beacon_HW27.HEX"), vz::fw_mode_hex);
  EXPECT_EQ(vz::fw_write_mode_for_file("lidars.tar.gz"), vz::fw_mode_gz_package);
  EXPECT_EQ(vz::fw_write_mode_for_file("notes.hex.txt"), vz::fw_mode_named_file);
  EXPECT_EQ(vz::fw_write_mode_for_file("/a/hex"), vz::fw_mode_named_file);
}

}  // namespace
