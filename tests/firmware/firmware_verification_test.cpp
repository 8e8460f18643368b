// The block verdict before the commit, from the sums and running XOR a device echoes.
#include "firmware/firmware_verification.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vz;

namespace {

using block = std::array<uint8_t, 32>;

// Byte k of block i is i * 7 + k * 3 + 1 cut to 8 bits, so neighbouring blocks differ in content
// and in sum: block 0 starts 1, 4, 7 and sums to 0xF0, block 1 starts 8, 11, 14 and sums to 0xD0.
// The sums repeat after eight blocks.
block block_of(int i) {
  block b{};
  for (int k = 0; k < 32; ++k) b[size_t(k)] = uint8_t(i * 7 + k * 3 + 1);
  return b;
}
// The cast back to 8 bits drops the carry, so the result is the byte total modulo 256.
uint8_t sum_of(const block& b) {
  uint8_t s = 0;
  for (uint8_t v : b) s = uint8_t(s + v);
  return s;
}
uint8_t xor_of(const block& b) {
  uint8_t x = 0;
  for (uint8_t v : b) x ^= v;
  return x;
}

// How the device answers each block.
enum class answer { good, wrong_sum, drifting_xor, unpaired };

// Feeds blocks 0..n-1 at 0x10000 + 32 i; `how(i)` decides each block's answer.
template <class F>
void stream_blocks(int n, F how) {
  // The XOR runs over the whole stream: it starts at zero and takes in block i before that block's
  // echo is built, so echo i covers blocks 0 to i.
  uint8_t running = 0;
  for (int i = 0; i < n; ++i) {
    const block b = block_of(i);
    const uint8_t sum = sum_of(b);
    running ^= xor_of(b);
    uint8_t lib = sum;
    uint8_t echo_sum = sum;
    uint8_t echo_xor = running;
    // The altered answers cannot cancel out: adding 0x11 or flipping with 0x5A changes an 8-bit
    // value whatever it was. The unpaired answer leaves the echo right and changes lib, which then
    // no longer equals the sum of the bytes passed beside it.
    switch (how(i)) {
      case answer::good: break;
      case answer::wrong_sum: echo_sum = uint8_t(sum + 0x11); break;
      case answer::drifting_xor: echo_xor = uint8_t(running ^ 0x5A); break;
      case answer::unpaired: lib = uint8_t(sum + 1); break;
    }
    // The shift binds tighter than the or, so the echo holds the block sum in its low byte and the
    // running XOR in its high byte.
    fw_verify_block_answer(i, uint32_t(0x10000 + 32 * i), b.data(), 32, lib, uint16_t(echo_sum | echo_xor << 8));
  }
}

// The streamed count and the announced count are separate so that a run can end short, as with 3
// of 10. text_part needs only to occur in the long text, while short_text must match whole.
struct verdict_case {
  const char* name;
  int blocks;
  int expected_blocks;
  bool checks;
  std::function<answer(int)> how;
  fw_verify_state verdict;
  bool commit_allowed;
  std::string text_part;
  std::string short_text;
};

class fw_verify_cases : public ::testing::TestWithParam<verdict_case> {
 protected:
  // The verification state lives outside the fixture, so a settled verdict would otherwise carry
  // over into the next case.
  void SetUp() override { fw_verification_reset(); }
};

}  // namespace

TEST_P(fw_verify_cases, settle_on_the_verdict_the_echoes_support) {
  const verdict_case& c = GetParam();
  fw_verify_begin("Beacon5", "app_v8441.hex", c.expected_blocks, c.checks, "broadcast writes return no block sum");
  // The short text stays empty until the run is settled.
  EXPECT_EQ(fw_verify_short_text(), "");
  stream_blocks(c.blocks, c.how);
  fw_verify_settle();
  EXPECT_EQ(fw_verify_verdict(), c.verdict);
  // In this table only a mismatch refuses the commit; an unverified image may still be committed.
  EXPECT_EQ(fw_verify_commit_allowed(), c.commit_allowed);
  EXPECT_NE(fw_verify_verdict_text().find(c.text_part), std::string::npos) << fw_verify_verdict_text();
  EXPECT_EQ(fw_verify_short_text(), c.short_text);
}

// One wrong sum among matching ones is a mismatch, but a run without a single match counts as
// unverified, and a drifting XOR alone does not spoil the verdict. Index 57 is reported as block
// 58, at 0x10000 + 32 * 57 = 0x010720.
INSTANTIATE_TEST_SUITE_P(
    table, fw_verify_cases,
    ::testing::Values(
        verdict_case{"all_confirmed", 3, 3, true, [](int) { return answer::good; }, fw_verify_verified, true,
                     "for every one of the 3 blocks of this image. whole-image running checksum also agrees over 3 "
                     "blocks.",
                     "image VERIFIED (all 3 blocks)"},
        verdict_case{"running_xor_drifts", 4, 4, true, [](int) { return answer::drifting_xor; }, fw_verify_verified,
                     true,
                     "could not be tracked (a re-delivered block perturbs it on the modem) - per-block checks stand on "
                     "their own.",
                     "image VERIFIED (all 4 blocks)"},
        verdict_case{"one_of_101_disagrees", 101, 101, true,
                     [](int i) { return i == 57 ? answer::wrong_sum : answer::good; }, fw_verify_mismatch, false,
                     "1 of 101 compared blocks disagreed; first at block 58 (flash offset 0x010720): sent checksum 0x",
                     "IMAGE MISMATCH - COMMIT REFUSED"},
        verdict_case{"never_a_matching_sum", 100, 100, true, [](int) { return answer::wrong_sum; },
                     fw_verify_unverified, true, "never once returned a matching block checksum (100 blocks)",
                     "image UNVERIFIED"},
        verdict_case{"checks_disabled", 5, 5, false, [](int) { return answer::good; }, fw_verify_unverified, true,
                     "IMAGE UNVERIFIED - broadcast writes return no block sum. Nothing was checked",
                     "image UNVERIFIED"},
        verdict_case{"nothing_compared", 0, 0, true, [](int) { return answer::good; }, fw_verify_unverified, true,
                     "IMAGE UNVERIFIED - no block could be compared.", "image UNVERIFIED"},
        verdict_case{"fewer_than_expected", 3, 10, true, [](int) { return answer::good; }, fw_verify_unverified,
                     true, "only 3 of the 10 blocks of this image were confirmed",
                     "image UNVERIFIED (3/10 blocks confirmed)"},
        verdict_case{"one_block_unpaired", 4, 4, true,
                     [](int i) { return i == 2 ? answer::unpaired : answer::good; }, fw_verify_unverified, true,
                     "3 blocks agreed and none disagreed, but 1 block(s) could not be paired",
                     "image UNVERIFIED (3/4 blocks confirmed)"}),
    [](const ::testing::TestParamInfo<verdict_case>& info) { return std::string(info.param.name); });

TEST(fw_verify, the_first_mismatch_names_both_sums_and_a_finished_run_stays_settled) {
  fw_verification_reset();
  EXPECT_EQ(fw_verify_verdict_text(), "no firmware was streamed");
  fw_verify_begin("Beacon5", "x.hex", 2, true, "");
  const block b = block_of(0);
  fw_verify_block_answer(0, 0x20, b.data(), 32, sum_of(b), uint16_t(sum_of(b) | xor_of(b) << 8));
  EXPECT_EQ(fw_verify_verdict_text(), "streaming - 1 of 2 blocks confirmed by the device so far");
  const block c = block_of(1);
  // The low byte 0xAB differs from this block's sum 0xD0, which makes it the first mismatch.
  fw_verify_block_answer(1, 0x40, c.data(), 32, sum_of(c), 0x00AB);
  fw_verify_finish();
  char expected[128];
  std::snprintf(expected, sizeof expected, "first at block 2 (flash offset 0x000040): sent checksum 0x%02X, device answered 0xAB.",
                sum_of(c));
  EXPECT_NE(fw_verify_verdict_text().find(expected), std::string::npos) << fw_verify_verdict_text();
  // Blocks after the verdict change nothing.
  fw_verify_block_answer(2, 0x60, c.data(), 32, sum_of(c), sum_of(c));
  // The late block carried a matching sum, yet the verdict reached by fw_verify_finish stands.
  EXPECT_EQ(fw_verify_verdict(), fw_verify_mismatch);
}
