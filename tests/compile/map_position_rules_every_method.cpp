// Every method of the map's position rules must be implemented: the rules give no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include <type_traits>

#include "map/view/map_view_links.h"

#define VZ_RULES_CAT(a, b) a##b
#define VZ_RULES_NAME(n) VZ_RULES_CAT(rules_without_, n)

namespace {

#define LEAVE_OUT 0
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 1
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 2
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 3
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 4
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 5
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 6
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 7
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 8
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 9
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 10
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 11
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 12
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 13
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 14
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 15
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 16
#include "map_position_rules_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 99
#include "map_position_rules_class.inc"
#undef LEAVE_OUT

}  // namespace

static_assert(!std::is_abstract_v<rules_without_99>, "the whole implementation is complete");
static_assert(std::is_abstract_v<rules_without_0>, "position_hold has a default answer");
static_assert(std::is_abstract_v<rules_without_1>, "write_coordinates_row has a default answer");
static_assert(std::is_abstract_v<rules_without_2>, "quality_threshold has a default answer");
static_assert(std::is_abstract_v<rules_without_3>, "track_show_mode has a default answer");
static_assert(std::is_abstract_v<rules_without_4>, "inertial_fixes_accepted has a default answer");
static_assert(std::is_abstract_v<rules_without_5>, "position_outputs_modem has a default answer");
static_assert(std::is_abstract_v<rules_without_6>, "submap_mode_on has a default answer");
static_assert(std::is_abstract_v<rules_without_7>, "coordinates_pack_blocked has a default answer");
static_assert(std::is_abstract_v<rules_without_8>, "map_build_assistant_visible has a default answer");
static_assert(std::is_abstract_v<rules_without_9>, "ultrasound_sand has a default answer");
static_assert(std::is_abstract_v<rules_without_10>, "position_usable has a default answer");
static_assert(std::is_abstract_v<rules_without_11>, "beacon_in_any_submap has a default answer");
static_assert(std::is_abstract_v<rules_without_12>, "modem_clock_ms has a default answer");
static_assert(std::is_abstract_v<rules_without_13>, "track_mode has a default answer");
static_assert(std::is_abstract_v<rules_without_14>, "smooth_track_colour has a default answer");
static_assert(std::is_abstract_v<rules_without_15>, "track_colour_by_profile has a default answer");
static_assert(std::is_abstract_v<rules_without_16>, "ai_track_window_blocks has a default answer");

void made() {
  rules_without_99 whole;
  (void)whole;
#ifdef MAKE_ONE_LEFT_OUT
  rules_without_9 left_out;
  (void)left_out;
#endif
}
