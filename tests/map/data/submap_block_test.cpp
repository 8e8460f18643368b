// A submap through the modem's submap block and back: the named settings survive the trip
// with their units and scale, the bytes the map does not interpret come back unchanged,
// a long zone sends eight points, and a hand-set zone stays against a modem's that differs.
#include "map/data/submap_block.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vz;

namespace {

class submap_block_test : public ::testing::Test {
 protected:
  void SetUp() override { list.clear(false); }
  void TearDown() override { list.clear(false); }

  // The lengths are whole centimetres, so they pass through the block's integers without rounding:
  // 1.25 m goes out as 125 and -7.5 m as -750. The list owns the submap, and the pointer stays
  // usable while further submaps are added, which the round trips rely on.
  tsubmap* filled(int id) {
    tsubmap* s = list.add_submap(id, true);
    s->add_beacon(10);
    s->add_beacon(12);
    s->add_extra_beacon(40);
    s->settings.helper_beacon = 33;
    s->settings.x_shift = 1.25f;
    s->settings.y_shift = -7.5f;
    s->settings.z_shift = 0.4f;
    s->settings.rotation_centideg = 9000;
    s->settings.zone_top = 2.5f;
    s->settings.zone_bottom = 0.3f;
    s->settings.roviks_height = 1.6f;
    s->settings.yaw = 0.25;
    s->service_area = {{0, 0, 0}, {4, 0, 0}, {4, 3.5, 0}};
    s->set_frozen(true);
    return s;
  }

  tsubmaps_list list;
};

}  // namespace

TEST_F(submap_block_test, named_settings_and_uninterpreted_bytes_come_back_from_the_block) {
  tsubmap* a = filled(3);
  a->modem_bytes.byte0 = 0x5A;
  a->modem_bytes.option_bits = 0x36;
  a->modem_bytes.options = {1, 2, 3, 4};
  // Bit 0x80 of this word is where the block marks its coarser coordinate unit, so the option word
  // must arrive without it. Here the mask changes nothing: 0x1234 has that bit clear already.
  a->modem_bytes.option_word = 0x1234 & ~0x80;
  a->modem_bytes.further_beacons = {7, 8, 0, 0, 0, 0, 0, 0};
  submap_params r{};
  r.number = 3;
  r.extended = 1;
  pack_submap_params(*a, r);
  EXPECT_EQ(r.bytes0[1], 0x01 | 0x36 | 0x80);  // frozen, options, mode 2 (area of 3 points)
  EXPECT_EQ(r.bytes0[3], 10);
  EXPECT_EQ(r.bytes0[4], 12);
  EXPECT_EQ(r.bytes0[7], 40);
  EXPECT_EQ(r.value16, 125);
  EXPECT_EQ(r.value18, -750);
  EXPECT_EQ(r.value63, 40);
  EXPECT_EQ(r.value61, 250);
  EXPECT_EQ(r.value80, 160);
  EXPECT_EQ(r.points_count, 3);
  EXPECT_EQ(r.points[2][1], 350);
  EXPECT_EQ(r.word26 & 0x80, 0);

  tsubmap* b = list.add_submap(4, false);
  // The block still carries number 3 but fills submap 4: the caller picks the target, and the
  // number plays no part here. The third argument tells of a waiting map move, the fourth turns on
  // the guard of hand-set zones.
  const submap_answer answer = apply_submap_params(*b, r, false, true);
  EXPECT_FALSE(answer.zone_kept);
  EXPECT_FALSE(b->read_pending);
  EXPECT_TRUE(b->frozen());
  EXPECT_EQ(b->limitation_distances_mode, 2);
  EXPECT_EQ(b->members_to_bytes(), a->members_to_bytes());
  EXPECT_EQ(b->extra_beacons(), a->extra_beacons());
  EXPECT_EQ(b->settings.helper_beacon, 33);
  EXPECT_FLOAT_EQ(b->settings.x_shift, 1.25f);
  EXPECT_FLOAT_EQ(b->settings.y_shift, -7.5f);
  EXPECT_FLOAT_EQ(b->settings.z_shift, 0.4f);
  EXPECT_EQ(b->settings.rotation_centideg, 9000);
  EXPECT_NEAR(b->settings.yaw, 0.25, 1e-3);
  EXPECT_FLOAT_EQ(b->settings.zone_top, 2.5f);
  EXPECT_FLOAT_EQ(b->settings.roviks_height, 1.6f);
  ASSERT_EQ(b->service_area.size(), 3u);
  EXPECT_DOUBLE_EQ(b->service_area[2].y, 3.5);
  EXPECT_EQ(b->modem_bytes.byte0, 0x5A);
  EXPECT_EQ(b->modem_bytes.option_bits, 0x36);
  EXPECT_EQ(b->modem_bytes.options, a->modem_bytes.options);
  EXPECT_EQ(b->modem_bytes.option_word, a->modem_bytes.option_word);
  EXPECT_EQ(b->modem_bytes.further_beacons, a->modem_bytes.further_beacons);
}

TEST_F(submap_block_test, distance_modes_travel_in_two_bits) {
  tsubmap* s = list.add_submap(1, false);
  for (int mode : {0, 1, 2}) {
    s->limitation_distances_mode = mode;
    submap_params r{};
    pack_submap_params(*s, r);
    tsubmap* back = list.add_submap(2, false);
    apply_submap_params(*back, r, false, false);
    EXPECT_EQ(back->limitation_distances_mode, mode);
    list.remove_submap(back);
  }
}

TEST_F(submap_block_test, far_coordinates_go_in_units_of_two_centimetres_and_never_wrap) {
  tsubmap* s = list.add_submap(1, false);
  s->settings.x_shift = 300.0f;
  // One value out of range switches the unit for the whole block. 300 m is 30000 cm and would fit
  // in 16 bits, but -500 m is -50000 cm and does not, so both go halved, as 15000 and -25000.
  s->service_area = {{-500, 0, 0}};
  submap_params r{};
  pack_submap_params(*s, r);
  EXPECT_EQ(r.word26 & 0x80, 0x80);
  EXPECT_EQ(r.value16, 15000);
  EXPECT_EQ(r.points[0][0], -25000);
  tsubmap* back = list.add_submap(2, false);
  apply_submap_params(*back, r, false, false);
  EXPECT_FLOAT_EQ(back->settings.x_shift, 300.0f);
  EXPECT_DOUBLE_EQ(back->service_area[0].x, -500.0);

  // 2000 m makes 100000 units, so it is held at 32767, which stands for 655.34 m. Cut to 16 bits
  // instead, it would become -31072 and put the submap on the other side of the origin.
  s->settings.x_shift = 2000.0f;  // beyond what 16 bits hold even in units of two
  pack_submap_params(*s, r);
  EXPECT_EQ(r.value16, 32767);
}

TEST_F(submap_block_test, a_zone_of_ten_points_sends_its_first_eight) {
  tsubmap* s = list.add_submap(1, false);
  // Point k lies at k metres, so the eighth point sent must read 700, which shows that the first
  // points go out, in order.
  for (int k = 0; k < 10; ++k) s->service_area.push_back({double(k), double(k), 0});
  submap_params r{};
  pack_submap_params(*s, r);
  EXPECT_EQ(r.points_count, 8);
  EXPECT_EQ(r.points[7][0], 700);
  EXPECT_EQ(s->service_area.size(), 10u);  // the map keeps its own
}

TEST_F(submap_block_test, a_hand_set_zone_stays_when_the_modems_differs_beyond_a_centimetre) {
  struct row {
    const char* name;
    double dx;
    size_t points;
    bool owner_user, guard;
    bool kept;
  };
  // The zone is kept when it was set by hand, the guard is on and the modem's zone differs in
  // point count or by more than the margin. An offset of one whole centimetre, a single unit of
  // the block, still counts as the same zone.
  const row rows[] = {
      {"differs by 2 cm", 0.02, 3, true, true, true},
      {"within 1.1 cm", 0.01, 3, true, true, false},
      {"another point count", 0, 4, true, true, true},
      {"set by the modem", 0.02, 3, false, true, false},
      {"guard off", 0.02, 3, true, false, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    list.clear(false);
    tsubmap* s = list.add_submap(1, false);
    s->service_area = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}};
    s->service_area_owner_user = c.owner_user;
    submap_params r{};
    r.points_count = uint8_t(c.points);
    for (size_t k = 0; k < c.points; ++k) {
      // The first three corners repeat the submap's own and the fourth is extra. With dx 0 the
      // corners in common agree, so that row tests the count alone.
      const tvector_3d p = k < 3 ? s->service_area[k] : tvector_3d{9, 9, 0};
      // Rounding matters: a product such as 4.01 * 100 can fall just below the whole number, and a
      // plain cast would then lose a centimetre and spoil the row's offset.
      r.points[k][0] = int32_t(std::lround((p.x + c.dx) * 100));
      r.points[k][1] = int32_t(std::lround(p.y * 100));
    }
    const submap_answer a = apply_submap_params(*s, r, false, c.guard);
    EXPECT_EQ(a.zone_kept, c.kept);
    EXPECT_EQ(s->service_area.size(), c.kept ? 3u : c.points);
    // A zone not kept is replaced by the modem's points even when the two agree within the margin:
    // the first corner, at x 0 before, then stands at dx.
    if (!c.kept) {
      EXPECT_NEAR(s->service_area[0].x, c.dx, 1e-9);
    }
  }
}

TEST_F(submap_block_test, a_pending_map_move_keeps_the_position_and_tracking_changes_are_told) {
  tsubmap* s = list.add_submap(1, false);
  s->settings.x_shift = 5;
  submap_params r{};
  r.value16 = 100;
  r.byte79_in = 1;
  const submap_answer a = apply_submap_params(*s, r, true, true);
  EXPECT_FLOAT_EQ(s->settings.x_shift, 5.0f);
  EXPECT_TRUE(a.tracking_changed);
  EXPECT_TRUE(s->not_used_for_tracking);
  // The same block again: the submap is already out of tracking, so no change is reported, and
  // without a waiting move the 100 cm now become 1 m.
  EXPECT_FALSE(apply_submap_params(*s, r, false, true).tracking_changed);
  EXPECT_FLOAT_EQ(s->settings.x_shift, 1.0f);
}

// The list's side of the block: a number not listed is neither packed nor answered; a
// frozen submap's member distances follow its write; an answer that changes the tracking
// state has every submap read again, and a waiting move of the whole map keeps the
// position.
TEST_F(submap_block_test, the_listed_submap_goes_out_and_comes_back_through_the_list) {
  submap_params r{};
  EXPECT_FALSE(pack_submap_for_write(list, 9, r));
  r.number = 9;
  EXPECT_FALSE(apply_submap_answer(list, r, true).has_value());

  tsubmap* frozen = filled(3);
  frozen->find_beacon(10)->frozen_distances.push_back({.other = 12, .distance_mm = 4000});
  frozen->find_beacon(12)->frozen_distances.push_back({.other = 12, .distance_mm = 0});  // itself: never sent
  ASSERT_TRUE(pack_submap_for_write(list, 3, r));
  EXPECT_EQ(r.bytes0[3], 10);
  EXPECT_TRUE(frozen->find_beacon(10)->frozen_distances[0].pending);
  EXPECT_FALSE(frozen->find_beacon(12)->frozen_distances[0].pending);

  tsubmap* other = list.add_submap(4, false);
  other->read_pending = frozen->read_pending = false;
  frozen->settings.x_shift = 5;
  submap_params answer{};
  answer.number = 3;
  answer.value16 = 100;
  answer.byte79_in = 1;  // not used for tracking
  list.pending_move.shift_x = 1;
  const std::optional<submap_answer> a = apply_submap_answer(list, answer, true);
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->tracking_changed);
  EXPECT_FLOAT_EQ(frozen->settings.x_shift, 5.0f) << "the whole map's move waits";
  // The answering submap is marked too, although taking a block leaves its read_pending false, as
  // the first test shows; its mark therefore has to be set after the block is taken.
  EXPECT_TRUE(other->read_pending && frozen->read_pending);

  list.pending_move = {};
  other->read_pending = frozen->read_pending = false;
  ASSERT_TRUE(apply_submap_answer(list, answer, true).has_value());
  EXPECT_FLOAT_EQ(frozen->settings.x_shift, 1.0f);
  EXPECT_FALSE(other->read_pending) << "the tracking state did not change again";
}
