/*
 * Compares the device type predicates and the TDMA type with sets of expected codes, over the 256
 * values of a byte and once for each state of the inverse system flag. A set's count is 0 or 1, so
 * a predicate passes when it returns exactly that number. The second pass starts from a copy of
 * the first expectation, which leaves just the codes that the flag moves to be written down.
 */
#include <gtest/gtest.h>

#include <set>

#include "tessaro.h"

namespace {

struct expectation {
  std::set<int> robot, beacon, rovik, tx_only, modem, hubrex;
  std::set<int> tdma1, tdma2;
};

void check_all(const expectation& e, const char* state) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(std::string(state) + " code " + std::to_string(code));
    EXPECT_EQ(device_type_is_robot(code), e.robot.count(code));
    EXPECT_EQ(device_type_is_beacon(code), e.beacon.count(code));
    EXPECT_EQ(device_type_is_rovik(code), e.rovik.count(code));
    EXPECT_EQ(device_type_is_tx_only(code), e.tx_only.count(code));
    EXPECT_EQ(device_type_is_beacon_or_rovik(code), e.beacon.count(code) || e.rovik.count(code));
    EXPECT_EQ(device_type_is_modem(code), e.modem.count(code));
    EXPECT_EQ(device_type_is_hubrex(code), e.hubrex.count(code));
    int tdma = e.tdma1.count(code) ? 1 : e.tdma2.count(code) ? 2 : 0;
    EXPECT_EQ(device_tdma_type(code), tdma);
    // Only the low byte of a wider code counts.
    EXPECT_EQ(device_type_is_robot(code + 256), e.robot.count(code));
    EXPECT_EQ(device_type_is_rovik(code + 0x1200), e.rovik.count(code));
  }
}

}  // namespace

TEST(device_types, every_code_in_both_states_of_the_inverse_system_flag) {
  expectation normal;
  normal.robot = {10, 12, 38, 39, 49, 50, 100, 101, 102, 103};
  normal.beacon = {22, 30, 42, 44, 52, 56, 58, 32, 41};
  normal.rovik = {23, 31, 36, 37, 40, 43, 45, 47, 53, 57, 59};
  normal.tx_only = {36, 37};
  normal.modem = {24, 46, 48, 51};
  normal.hubrex = {46};

  EXPECT_EQ(force_inverse_system(0), 0);
  check_all(normal, "normal");

  expectation inverse = normal;
  inverse.beacon.erase(32);
  inverse.beacon.erase(41);
  inverse.rovik.insert({32, 41});
  inverse.tdma1 = {30, 31};
  inverse.tdma2 = {42, 43, 44, 45, 56, 57, 58, 59};
  EXPECT_EQ(force_inverse_system(1), 1);
  check_all(inverse, "inverse");

  // The flag outlives the test, so it goes back to the state the first pass set.
  force_inverse_system(0);
}
