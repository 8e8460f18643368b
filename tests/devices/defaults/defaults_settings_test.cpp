/*
 * Runs the loader's strict getters on small [beacon] files and checks the four things a call can
 * change: the result, the field, the presence group and the trace. The file must be opened first,
 * as that selects the section the keys are looked up in. The group's counter gives the key its bit
 * position and moves on even when no value is stored; the mask bit is set on success alone. A
 * tolerant call turns a failure into a silent true.
 */
#include "devices/defaults/defaults_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "defaults_fixture.h"
#include "wire/bytes.h"

namespace vz {
namespace {

using testing_defaults::defaults_fixture;

class strict_getters : public defaults_fixture {
 protected:
  // Can be called repeatedly without close(), each call replacing dev.ini. ASSERT_TRUE returns
  // from this helper alone, so the calling test still runs on after a failed open.
  void open_with(const std::string& body) {
    put("dev.ini", "[beacon]\n" + body);
    ASSERT_TRUE(loader.open(defaults_dir() + "dev.ini", false, "beacon"));
  }
};

TEST_F(strict_getters, values_that_read_and_values_that_do_not) {
  struct row {
    const char* line;
    field_kind kind;
    bool found;
    uint32_t stored;  // the field's bytes, little-endian, when found
    const char* detail;  // the start of the failure detail when not found
  };
  // Width decides more than sign: -1 goes into fk_u8 as 0xFF, while 256 and -129 fall outside what
  // one byte can hold. A non-zero fk_bool is stored as 1. The detail says NOT AN INTEGER for
  // floats too, including 1e99, which is beyond a float's range.
  const row rows[] = {
      {"K=255", fk_u8, true, 255, nullptr},
      {"K=-128", fk_s8, true, 0x80, nullptr},
      {"K=-1", fk_u8, true, 0xFF, nullptr},
      {"K=300", fk_u8, false, 0,
       "key \"K\" = \"300\" (parses as 300) - so the key is fine and the value was REFUSED"},
      {"K=256", fk_u8, false, 0, "key \"K\" = \"256\" (parses as 256)"},
      {"K=-129", fk_s8, false, 0, "key \"K\" = \"-129\" (parses as -129)"},
      {"K=65535", fk_u16, true, 65535, nullptr},
      {"K=70000", fk_i16, false, 0, "key \"K\" = \"70000\" (parses as 70000)"},
      {"K=-5", fk_i32, true, 0xFFFFFFFB, nullptr},
      {"K=4294967295", fk_u32, true, 0xFFFFFFFF, nullptr},
      {"K=4294967296", fk_u32, false, 0, "key \"K\" = \"4294967296\" (parses as 4294967296)"},
      {"K=0x1F", fk_u8, true, 31, nullptr},
      {"K=7", fk_bool, true, 1, nullptr},
      {"K=5 ; comment", fk_u8, false, 0, "key \"K\" = \"5 ; comment\" is NOT AN INTEGER (an inline comment"},
      {"OTHER=1", fk_u8, false, 0,
       "MISSING (or empty) KEY \"K\" in section [beacon] of the EXPANDED defaults file - add it to the "
       "template"},
      {"K=nan", fk_single, false, 0, "key \"K\" = \"nan\" is NOT AN INTEGER"},
      {"K=1e99", fk_single, false, 0, "key \"K\" = \"1e99\" is NOT AN INTEGER"},
  };
  for (const auto& r : rows) {
    open_with(std::string(r.line) + "\n");
    trace.lines.clear();
    // The 0xAA pattern makes a stray write visible, which a zeroed field would hide when 0 is
    // stored.
    uint8_t field[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    presence_group g{0, 3};
    const bool strict = loader.strict_field("K", r.kind, field, false, g);
    EXPECT_EQ(strict, r.found) << r.line;
    // Position 3 is used up even by a failed key; otherwise the keys after it would shift to wrong
    // bits.
    EXPECT_EQ(g.counter, 4) << r.line;
    const size_t width = field_width(r.kind);
    if (r.found) {
      EXPECT_EQ(g.mask, 1u << 3) << r.line;
      // Cleared first because only width bytes are copied in: -128 as fk_s8 must read 0x80, not
      // 0xFFFFFF80. The copy needs a little-endian host.
      uint32_t got = 0;
      std::memcpy(&got, field, width);
      EXPECT_EQ(got, r.stored) << r.line;
      EXPECT_TRUE(trace.lines.empty()) << r.line;
    } else {
      EXPECT_EQ(g.mask, 0u) << r.line;
      for (size_t i = 0; i < width; ++i) EXPECT_EQ(field[i], 0xAA) << r.line << ": the field is left as it was";
      ASSERT_EQ(trace.lines.size(), 1u) << r.line;
      EXPECT_EQ(trace.lines[0].rfind(std::string("defs: STRICT KEY FAILED - ") + r.detail, 0), 0u)
          << trace.lines[0];
    }
    // Tolerant: the same key never fails and never traces.
    trace.lines.clear();
    // A new group starts at position 0, hence mask 1 here and not 1 << 3.
    presence_group t;
    EXPECT_TRUE(loader.strict_field("K", r.kind, field, true, t)) << r.line;
    EXPECT_EQ(t.mask, r.found ? 1u : 0u) << r.line;
    EXPECT_TRUE(trace.lines.empty()) << r.line;
  }
}

// A key written without a value (a template's placeholder) is "no value": no failure, no
// trace, no presence bit, the field as it was, strict or tolerant.
TEST_F(strict_getters, a_key_without_a_value_is_no_value_and_never_fails) {
  for (const char* line : {"K=", "K=   ", "K=\t"}) {
    open_with(std::string(line) + "\n");
    for (bool tolerant : {false, true}) {
      trace.lines.clear();
      uint8_t field[4] = {0xAA, 0xAA, 0xAA, 0xAA};
      presence_group g{0, 3};
      EXPECT_TRUE(loader.strict_field("K", fk_u16, field, tolerant, g)) << line;
      EXPECT_EQ(g.mask, 0u) << line;
      EXPECT_EQ(g.counter, 4) << line;
      EXPECT_EQ(field[0], 0xAA) << line;
      EXPECT_EQ(field[1], 0xAA) << line;
      EXPECT_TRUE(trace.lines.empty()) << line;
    }
  }
}

TEST_F(strict_getters, floats_take_either_decimal_mark_and_exponents) {
  open_with("A=1,5\nB=-2.5e-3\nC=abc\n");
  presence_group g;
  float a = 0, b = 0, c = 42;
  EXPECT_TRUE(loader.strict_single("A", a, false, g));
  EXPECT_TRUE(loader.strict_single("B", b, false, g));
  EXPECT_FALSE(loader.strict_single("C", c, false, g));  // unreadable, not an abort
  EXPECT_EQ(a, 1.5f);
  // 1.5 has an exact float form and is compared exactly; -0.0025 has none, so a small rounding
  // difference is allowed.
  EXPECT_FLOAT_EQ(b, -0.0025f);
  EXPECT_EQ(c, 42.0f);
  // C takes position 2 but leaves its bit clear.
  EXPECT_EQ(g.mask, 0b011u);
}

TEST_F(strict_getters, the_presence_bit_wraps_after_64_keys) {
  open_with("K=1\n");
  // 64 wraps to bit 0, so a group of more than 64 keys needs a second mask to tell them apart.
  presence_group g{0, 64};
  uint8_t v = 0;
  EXPECT_TRUE(loader.strict_u8("K", v, false, g));
  EXPECT_EQ(g.mask, 1u);
}

TEST_F(strict_getters, without_an_open_file_the_detail_says_so) {
  loader.close();
  EXPECT_EQ(loader.strict_failure_detail("MODE_B0"), "key \"MODE_B0\": the defaults file is not open");
}

TEST_F(strict_getters, a_long_value_gives_a_detail_cut_to_255_characters) {
  open_with("K=" + std::string(250, 'z') + "\n");
  // The text before the value takes 11 characters, so with the 250 of the value it passes 255
  // before the closing quote.
  EXPECT_EQ(loader.strict_failure_detail("K").size(), 255u);
}

}  // namespace
}  // namespace vz
