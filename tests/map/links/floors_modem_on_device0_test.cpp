// The floors table through the program's queue and the library to the simulated modem: a
// new main modem is read and its table replaces the program's floors without a write back;
// a change goes out two seconds later (on a stepped clock) and the modem then holds it.
#include "map/links/floors_modem_on_device0.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

constexpr uint16_t kFloorsRegister = 0x5020;
constexpr double kSecond = 1.0 / 86400;

// The modem's table as it stores it: 8 header bytes, then 10 bytes a floor.
std::vector<uint8_t> modem_table(bool show_all, int32_t floor3_base, bool floor3_visible) {
  std::vector<uint8_t> t(168, 0);
  t[0] = 16;
  t[1] = show_all ? 1 : 0;
  for (int i = 0; i < 16; ++i) {
    uint8_t* e = t.data() + 8 + 10 * i;
    tessaro::store_le<int32_t>(e, i == 2 ? floor3_base : i * 3000);
    tessaro::store_le<int32_t>(e + 4, 3000);
    e[8] = i == 2 ? uint8_t(floor3_visible) : 1;
  }
  return t;
}

// The device code's completions of device 0's floors requests, sent to the list under test.
struct floors_answers : map_data_stand_in {
  tfloors* list = nullptr;
  void floors_written(bool ok) override { list->write_confirm(ok); }
  void floors_read(bool ok, const floors& r) override { list->read_confirm(ok, r); }
};

class floors_modem_on_device0_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    answers.list = &list;
    saved_ = device_links().map_data;
    device_links().map_data = &answers;
    list.set_modem(&modem);
  }
  void TearDown() override {
    device_links().map_data = saved_;
    network_test::TearDown();
  }
  // The 100 ms beat on the stepped clock, the queue run after each.
  void run_for(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      day += 0.1 * kSecond;
      list.poll_modem();
      drain();
    }
  }

  double day = 45000;
  tfloors list{[this] { return day; }};
  floors_modem_on_device0 modem;
  floors_answers answers;
  map_data_link* saved_ = nullptr;
};

}  // namespace

TEST_F(floors_modem_on_device0_test, the_modem_table_is_read_then_a_change_is_written_two_seconds_later) {
  sim.net.modem().set_register(kFloorsRegister, modem_table(true, 7777, false));
  const size_t start = sim.net.request_count();
  run_for(0.1);
  EXPECT_EQ(seen(kFloorsRegister, start).size(), 1u);
  EXPECT_TRUE(list.show_all());
  EXPECT_EQ(list.floor(3)->base_level(), 7777);
  EXPECT_FALSE(list.floor(3)->visible());
  EXPECT_EQ(list.floor(16)->base_level(), 45000);

  // The table read back schedules no write; a change goes out two seconds later.
  run_for(3);
  const size_t before = sim.net.request_count();
  list.floor(3)->set_visible(true);
  list.floor(5)->set_height(2450);
  run_for(1.8);
  EXPECT_TRUE(seen(kFloorsRegister, before).empty());
  run_for(0.4);
  ASSERT_EQ(seen(kFloorsRegister, before).size(), 1u);
  EXPECT_EQ(list.schedule().write_state(), 0) << "the write's answer reached the list";
  const std::vector<uint8_t> held = sim.net.modem().get_register(kFloorsRegister);
  ASSERT_EQ(held.size(), 168u);
  EXPECT_EQ(held[1], 1);
  EXPECT_EQ(tessaro::load_le<int32_t>(held.data() + 8 + 10 * 2), 7777);
  EXPECT_EQ(held[8 + 10 * 2 + 8], 1);
  EXPECT_EQ(tessaro::load_le<int32_t>(held.data() + 8 + 10 * 4 + 4), 2450);
  run_for(3);
  EXPECT_EQ(seen(kFloorsRegister, before).size(), 1u) << "nothing more to write or read";

  // A unit on the main port that is no modem is left alone.
  d0->type_code = 30;
  list.floor(1)->set_visible(false);
  const size_t later = sim.net.request_count();
  run_for(3);
  EXPECT_TRUE(seen(kFloorsRegister, later).empty());
}

TEST_F(floors_modem_on_device0_test, a_modem_without_a_table_is_given_the_program_s) {
  const size_t start = sim.net.request_count();
  run_for(2.5);  // the read answers zeros; the program's floors go out instead
  ASSERT_EQ(seen(kFloorsRegister, start).size(), 2u);
  EXPECT_TRUE(list.floor(7)->visible());
  const std::vector<uint8_t> held = sim.net.modem().get_register(kFloorsRegister);
  ASSERT_EQ(held.size(), 168u);
  EXPECT_EQ(held[0], 16);
  EXPECT_EQ(tessaro::load_le<int32_t>(held.data() + 8 + 10 * 15), 52500);
  EXPECT_EQ(tessaro::load_le<int32_t>(held.data() + 8 + 10 * 15 + 4), 3500);
  EXPECT_EQ(held[8 + 10 * 15 + 8], 1);
}
