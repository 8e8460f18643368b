// The record stream of compiled programs, byte for byte with its closing CRC, and the
// declarations too long for the robot's records, which are refused rather than written
// with wrapped lengths.
#include <gtest/gtest.h>

#include "robots/language/korlang_fixture.h"

namespace {

using korlang_test::compiler_test;
using korlang_test::le16;
using korlang_test::le32;
using korlang_test::text8;

// CRC-16/MODBUS worked bit by bit, apart from the library's table.
uint16_t crc_bitwise(const std::vector<uint8_t>& b, size_t n) {
  // The start value is all ones, and n limits the sum to the leading bytes, so a caller can sum a
  // buffer before the CRC is appended to it.
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= b[i];
    // Bits leave at the low end; when the one leaving is set, the shifted value is combined with
    // 0xA001. So 0x0002 becomes 0x0001, and that becomes 0xA001.
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// Length in front, CRC behind.
std::vector<uint8_t> stream(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> s;
  // The length counts the whole stream: its own 4 bytes, the body and the 2 bytes of CRC.
  le32(s, static_cast<uint32_t>(body.size() + 6));
  s.insert(s.end(), body.begin(), body.end());
  // The sum is worked out before the two bytes are appended, so it covers the length and the body
  // but not itself.
  le16(s, crc_bitwise(s, s.size()));
  return s;
}

TEST_F(compiler_test, writes_an_empty_program_as_its_functions_and_an_empty_root_block) {
  ASSERT_TRUE(compile("", "void stop()\nint Dist(int n, bool &near, float f)")) << messages.last();
  // Written out in full, without the stream helper, so the length and CRC are also checked against
  // fixed bytes. Numbers are low byte first: 0x88 0x13 is 5000, the code of a function record.
  // Each parameter takes one byte, and passing by reference adds 0x80 to the type, so a bool& is
  // 0x82. The name Dist is stored in lower case.
  const std::vector<uint8_t> golden = {
      0x2F, 0x00, 0x00, 0x00,                                                    // length 47
      0x88, 0x13, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 's', 't', 'o', 'p',  // void stop()
      0x88, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 0x82, 0x01,          // int dist(int, bool&, float)
      0x04, 'd', 'i', 's', 't',
      0x70, 0x17, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,    // root block, no statements
      0x96, 0x6F};                                                               // CRC, low byte first
  EXPECT_EQ(compiler.records(), golden);
}

TEST_F(compiler_test, writes_variables_with_and_without_their_initial_values) {
  ASSERT_TRUE(compile("int x = 5\nint u = unknown\nfloat f = 2\nfloat g = -0.5\nbool b = true\nbool c = false\n"
                      "string s = \"go\"\nstring e = \"\"\nint z = 0\nint n"))
      << messages.last();
  std::vector<uint8_t> body;
  // The eight bytes in front of a variable's value and name. When the last one is 1 no value
  // follows and the name comes at once, so a reader must test it before going on.
  auto header = [&](uint8_t type, uint16_t index, bool unassigned) {
    le16(body, 4000);
    body.push_back(type);
    body.push_back(1);
    body.push_back(0);
    le16(body, index);
    body.push_back(unassigned ? 1 : 0);
  };
  header(0, 0, false), le32(body, 5), text8(body, ".x");
  header(0, 1, true), text8(body, ".u");
  header(1, 2, false), le32(body, 0x40000000), text8(body, ".f");  // 2.0f
  header(1, 3, false), le32(body, 0xBF000000), text8(body, ".g");  // -0.5f
  header(2, 4, false), le32(body, 1), text8(body, ".b");
  header(2, 5, false), le32(body, 0), text8(body, ".c");
  header(3, 6, false), text8(body, "go"), text8(body, ".s");
  // A value given as zero or empty is still a value.
  header(3, 7, false), text8(body, ""), text8(body, ".e");
  header(0, 8, false), le32(body, 0), text8(body, ".z");
  header(0, 9, true), text8(body, ".n");
  // A root block of 12 bytes with no statements: initial values live in the variable records and
  // don't become assignments.
  le16(body, 6000), le32(body, 12), le32(body, 0), le16(body, 0);
  EXPECT_EQ(compiler.records(), stream(body));
}

TEST_F(compiler_test, writes_an_assignment_with_its_tree_in_prefix_order) {
  ASSERT_TRUE(compile("int x\nx = 1 + 2"));
  std::vector<uint8_t> body;
  le16(body, 4000), body.insert(body.end(), {0, 1, 0, 0, 0, 1}), text8(body, ".x");
  // The block length includes its own 12-byte header: 12 plus the 40 of the one assignment is 52.
  le16(body, 6000), le32(body, 52), le32(body, 0), le16(body, 1);
  // The 40 bytes are 8 for this header, 8 for the "+" node and 12 for each of the two integer
  // constants.
  le16(body, 7001), le16(body, 0), le32(body, 40);
  le16(body, 1000), le32(body, 1), body.push_back(0), body.push_back(2);            // "+", made second
  le16(body, 1100), le32(body, 0), body.push_back(4), body.push_back(0), le32(body, 1);
  le16(body, 1100), le32(body, 2), body.push_back(4), body.push_back(0), le32(body, 2);
  EXPECT_EQ(compiler.records(), stream(body));
}

TEST_F(compiler_test, writes_a_whole_program_with_nested_blocks_calls_and_lengths) {
  ASSERT_TRUE(compile("bool done\n"
                      "string msg = \"go\"\n"
                      "float v = 2\n"
                      "if (v >= 1.5) { move(3, done, msg + \"!\") } else { }\n"
                      "while not done { break }\n"
                      "msg = unknown\n"
                      "done = true\n",
                      "void move(int speed, bool &done, string text)"))
      << messages.last();
  std::vector<uint8_t> b;
  // Eight bytes common to the nodes. Ids run separately for numeric, boolean and string nodes, so
  // v has 0 and 1.5 has 1 although the ">=" above them is also 1.
  auto node = [&](uint16_t code, uint32_t id, uint8_t a, uint8_t bb) {
    le16(b, code), le32(b, id), b.push_back(a), b.push_back(bb);
  };
  // Variables and the function.
  le16(b, 4000), b.insert(b.end(), {2, 1, 0, 0, 0, 1}), text8(b, ".done");
  le16(b, 4000), b.insert(b.end(), {3, 1, 0, 1, 0, 0}), text8(b, "go"), text8(b, ".msg");
  le16(b, 4000), b.insert(b.end(), {1, 1, 0, 2, 0, 0}), le32(b, 0x40000000), text8(b, ".v");
  le16(b, 5000), b.insert(b.end(), {10, 1, 0, 0, 0, 3, 0x00, 0x82, 0x03}), text8(b, "move");
  // The root block: if, while and two assignments.
  le16(b, 6000), le32(b, 224), le32(b, 0), le16(b, 4);
  // An if names its then and else blocks, 1 and 2, ahead of its own length; the condition and both
  // blocks follow inside that length.
  le16(b, 7003), le32(b, 1), le32(b, 2), le32(b, 133);
  node(2052, 1, 0, 2);                                   // >=
  node(1201, 0, 2, 0), le16(b, 2);                       // v
  node(1101, 1, 4, 0), le32(b, 0x3FC00000);              // 1.5
  le16(b, 6000), le32(b, 77), le32(b, 1), le16(b, 1);    // then
  le16(b, 7005), le16(b, 0), b.push_back(3), b.push_back(0), le32(b, 65);
  // One code per argument tells whether a numeric, boolean or string tree follows. These 6 bytes
  // count towards the call's 65.
  le16(b, 1000), le16(b, 2000), le16(b, 3000);
  node(1100, 2, 4, 0), le32(b, 3);                       // 3
  node(2200, 2, 2, 0), le16(b, 0);                       // done, by reference
  node(3000, 2, 0, 2);                                   // msg + "!"
  node(3200, 1, 2, 0), le16(b, 1);
  node(3100, 3, 1, 0), b.push_back('!');
  le16(b, 6000), le32(b, 12), le32(b, 2), le16(b, 0);    // the empty else
  le16(b, 7004), le32(b, 3), le32(b, 46);
  node(2002, 3, 0, 2);                                   // not
  node(2200, 4, 2, 0), le16(b, 0);
  le16(b, 6000), le32(b, 18), le32(b, 3), le16(b, 1);
  le16(b, 7006), le32(b, 0);                             // break
  le16(b, 7002), le16(b, 1), le32(b, 16);
  node(3101, 4, 0, 0);                                   // unknown text
  le16(b, 7000), le16(b, 0), le32(b, 17);
  // True is the single byte 255 in a node, whereas the variable record of an initialised bool
  // holds a 32-bit 1.
  node(2100, 5, 1, 0), b.push_back(255);                 // true
  EXPECT_EQ(compiler.records(), stream(b));
}

TEST_F(compiler_test, writes_a_string_constant_up_to_the_node_buffer_and_refuses_longer) {
  const std::string fits(247, 'q');
  ASSERT_TRUE(compile("string s\ns = \"" + fits + "\"")) << messages.last();
  const auto& r = compiler.records();
  // The constant's node comes after 4 bytes of length, 11 of the variable record, 12 of the root
  // block header and 8 of the assignment header. Its text length is at offset 6 and its text at 8,
  // so 247 characters bring the node to 255 bytes.
  const size_t node_at = 4 + 11 + 12 + 8;
  ASSERT_EQ(r.size(), node_at + 8 + 247 + 2);
  EXPECT_EQ(r[node_at + 6], 247);
  EXPECT_EQ(std::string(r.begin() + node_at + 8, r.begin() + node_at + 8 + 247), fits);

  EXPECT_FALSE(compile("string s\ns = \"" + fits + "q\""));
  EXPECT_EQ(messages.last(), "Parsing message: Sintax error in line 2, symbol 4: String constant longer than 247 characters");
  // The constant's value stands on a line of its own because the lexer reads only 255 characters
  // of a line; joined up, the closing quote would be cut off and another error reported.
  EXPECT_FALSE(compile("const string LONG =\n\"" + fits + "q\"\nstring s\ns = LONG"));
  EXPECT_NE(messages.last().find("String constant longer than 247 characters"), std::string::npos);
}

struct long_case {
  std::string program;
  const char* message;
};

// The base is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class too_long_for_a_record : public compiler_test, public ::testing::WithParamInterface<long_case> {};

TEST_P(too_long_for_a_record, is_refused) {
  EXPECT_FALSE(compile(GetParam().program));
  EXPECT_NE(messages.last().find(GetParam().message), std::string::npos) << messages.last();
}

std::string params(int n) {
  std::string s;
  // One parameter to a line keeps the list clear of the lexer's line limit. The comma after the
  // last one is accepted.
  for (int i = 0; i < n; ++i) s += "int p" + std::to_string(i) + ",\n";
  return s;
}

// Each row is just past a limit or well over it. A variable record has 8 header bytes, a length
// byte and a dot before the name, so 246 letters make 256 bytes. A function without parameters may
// have a 246-letter name, and the single parameter here adds the byte too many. The 200-letter
// name would fit alone, but not with 60 characters of value.
INSTANTIATE_TEST_SUITE_P(
    declarations, too_long_for_a_record,
    ::testing::Values(
        long_case{"int " + std::string(246, 'n'), "Variable name too long: nnn"},
        long_case{"string\n" + std::string(200, 'n') + "\n=\n\"" + std::string(60, 'v') + "\"",
                  "Initial value too long for variable: nnn"},
        long_case{"void\n" + std::string(246, 'f') + "(int a)", "Function declaration too long: fff"},
        long_case{"void f(\n" + params(123) + ")", "Too many parameters of function: f"}));

TEST_F(compiler_test, writes_the_longest_declarations_a_record_holds) {
  ASSERT_TRUE(compile("int " + std::string(245, 'n') + "\nvoid\n" + std::string(246, 'f') + "()\nvoid g(\n" +
                      params(122) + ")"))
      << messages.last();
  const auto& r = compiler.records();
  // Two length bytes are enough here, since the three records together stay far below 65536 bytes.
  EXPECT_EQ(r.size(), static_cast<size_t>(r[0] | r[1] << 8));
  EXPECT_EQ(r[4 + 8], 246);  // "." and the name
}

}  // namespace
