// Every method of the device code's link to the map view and window must be implemented: the link gives no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include <type_traits>

#include "devices/links/map_links.h"

#define VZ_LINK_CAT(a, b) a##b
#define VZ_LINK_NAME(n) VZ_LINK_CAT(map_view_without_, n)

namespace {

#define LEAVE_OUT 0
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 1
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 2
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 3
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 4
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 5
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 6
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 7
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 8
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 9
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 10
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 11
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 12
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 13
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 14
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 15
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 16
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 17
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 18
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 19
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 20
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 21
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 22
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 23
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 24
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 25
#include "map_view_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 99
#include "map_view_class.inc"
#undef LEAVE_OUT

}  // namespace

static_assert(!std::is_abstract_v<map_view_without_99>, "the whole implementation is complete");
static_assert(std::is_abstract_v<map_view_without_0>, "floor_plan_shown has a default answer");
static_assert(std::is_abstract_v<map_view_without_1>, "selected_submap has a default answer");
static_assert(std::is_abstract_v<map_view_without_2>, "show_on_map_flag has a default answer");
static_assert(std::is_abstract_v<map_view_without_3>, "apply_devices_coordinates_pack has a default answer");
static_assert(std::is_abstract_v<map_view_without_4>, "stream_capture_on has a default answer");
static_assert(std::is_abstract_v<map_view_without_5>, "stream_capture_off has a default answer");
static_assert(std::is_abstract_v<map_view_without_6>, "robot_control_on has a default answer");
static_assert(std::is_abstract_v<map_view_without_7>, "set_robot_demo_state has a default answer");
static_assert(std::is_abstract_v<map_view_without_8>, "set_robot_demo_pending has a default answer");
static_assert(std::is_abstract_v<map_view_without_9>, "info_message has a default answer");
static_assert(std::is_abstract_v<map_view_without_10>, "left_panel_message has a default answer");
static_assert(std::is_abstract_v<map_view_without_11>, "right_panel_message has a default answer");
static_assert(std::is_abstract_v<map_view_without_12>, "clear_panel_message has a default answer");
static_assert(std::is_abstract_v<map_view_without_13>, "set_beacon_hold_off has a default answer");
static_assert(std::is_abstract_v<map_view_without_14>, "lock_side_panels has a default answer");
static_assert(std::is_abstract_v<map_view_without_15>, "start_stream_capture has a default answer");
static_assert(std::is_abstract_v<map_view_without_16>, "hide_device_item has a default answer");
static_assert(std::is_abstract_v<map_view_without_17>, "show_notice has a default answer");
static_assert(std::is_abstract_v<map_view_without_18>, "unfreeze_screen has a default answer");
static_assert(std::is_abstract_v<map_view_without_19>, "current_robot_number has a default answer");
static_assert(std::is_abstract_v<map_view_without_20>, "set_current_robot_number has a default answer");
static_assert(std::is_abstract_v<map_view_without_21>, "popup_device_address has a default answer");
static_assert(std::is_abstract_v<map_view_without_22>, "bring_device_to_front has a default answer");
static_assert(std::is_abstract_v<map_view_without_23>, "request_redraw has a default answer");
static_assert(std::is_abstract_v<map_view_without_24>, "imu_fail_flags has a default answer");
static_assert(std::is_abstract_v<map_view_without_25>, "modem_modes_read has a default answer");

void made() {
  map_view_without_99 whole;
  (void)whole;
#ifdef MAKE_ONE_LEFT_OUT
  map_view_without_13 left_out;
  (void)left_out;
#endif
}
