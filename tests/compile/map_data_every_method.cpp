// Every method of the device code's link to the map data must be implemented: the link gives no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include <type_traits>

#include "devices/links/map_links.h"

// Operands of ## are pasted as written, without macro expansion, so this macro alone would paste
// the word LEAVE_OUT rather than its number.
#define VZ_LINK_CAT(a, b) a##b
// The extra level lets a macro passed as n expand first: with LEAVE_OUT defined as 7,
// VZ_LINK_NAME(LEAVE_OUT) becomes map_data_without_7.
#define VZ_LINK_NAME(n) VZ_LINK_CAT(map_data_without_, n)

namespace {

// Each round sets a number, includes the class text and clears the number again, giving one class
// per round. The included text must therefore carry no include guard, and the #undef is needed
// because a macro may not be redefined with a different value. The text lands inside this unnamed
// namespace, so headers it depends on have to be included above it.
#define LEAVE_OUT 0
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 1
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 2
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 3
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 4
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 5
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 6
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 7
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 8
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 9
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 10
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 11
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 12
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 13
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 14
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 15
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 16
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 17
#include "map_data_class.inc"
#undef LEAVE_OUT
// The class made here is also the one made() tries to create, so removing or renumbering this
// round affects that build as well.
#define LEAVE_OUT 18
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 19
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 20
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 21
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 22
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 23
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 24
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 25
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 26
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 27
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 28
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 29
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 30
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 31
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 32
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 33
#include "map_data_class.inc"
#undef LEAVE_OUT
#define LEAVE_OUT 34
#include "map_data_class.inc"
#undef LEAVE_OUT
// The method numbers run from 0 to 35, which makes 36 classes with one method left out. A method
// added to the class text needs a further round here and its own assertion below, or its omission
// is not checked.
#define LEAVE_OUT 35
#include "map_data_class.inc"
#undef LEAVE_OUT
// 99 lies outside the method numbers, so nothing is left out and this class is the complete one.
// Should the methods ever reach that number, another value would be needed here, in the first
// assertion and in made().
#define LEAVE_OUT 99
#include "map_data_class.inc"
#undef LEAVE_OUT

}  // namespace

// This is the control for the assertions that follow. If the link gained a pure method that the
// class text does not implement, every class would be abstract and the others would pass for the
// wrong reason; this one would then stop the build.
static_assert(!std::is_abstract_v<map_data_without_99>, "the whole implementation is complete");
// Each class lacks a single method, so it is abstract only while the link keeps that method pure.
// The names in the messages are written by hand and must follow the numbering in the class text,
// or a failure would name the wrong method.
static_assert(std::is_abstract_v<map_data_without_0>, "range_channel_in_use has a default answer");
static_assert(std::is_abstract_v<map_data_without_1>, "frozen_ranges_busy has a default answer");
static_assert(std::is_abstract_v<map_data_without_2>, "apply_next_frozen_range has a default answer");
static_assert(std::is_abstract_v<map_data_without_3>, "store_pack_ranges has a default answer");
static_assert(std::is_abstract_v<map_data_without_4>, "store_coordinates_pack_ranges has a default answer");
static_assert(std::is_abstract_v<map_data_without_5>, "submaps_all_frozen has a default answer");
static_assert(std::is_abstract_v<map_data_without_6>, "refresh_submaps_copy has a default answer");
static_assert(std::is_abstract_v<map_data_without_7>, "clear_submaps_list has a default answer");
static_assert(std::is_abstract_v<map_data_without_8>, "map_loader_busy has a default answer");
static_assert(std::is_abstract_v<map_data_without_9>, "set_map_state_flag has a default answer");
static_assert(std::is_abstract_v<map_data_without_10>, "map_load_progress_text has a default answer");
static_assert(std::is_abstract_v<map_data_without_11>, "map_load_progress_step has a default answer");
static_assert(std::is_abstract_v<map_data_without_12>, "supermap_command_completed has a default answer");
static_assert(std::is_abstract_v<map_data_without_13>, "map_build_assistant_open has a default answer");
static_assert(std::is_abstract_v<map_data_without_14>, "submap_by_rovik_shown has a default answer");
static_assert(std::is_abstract_v<map_data_without_15>, "drop_from_assistant has a default answer");
static_assert(std::is_abstract_v<map_data_without_16>, "beacon_in_any_submap has a default answer");
static_assert(std::is_abstract_v<map_data_without_17>, "reset_address_distances has a default answer");
// As an example, if the link gave select_submap_of_device a body, map_data_without_18 would
// inherit it and stop being abstract. This assertion would fail with its message, while the other
// numbers would still pass.
static_assert(std::is_abstract_v<map_data_without_18>, "select_submap_of_device has a default answer");
static_assert(std::is_abstract_v<map_data_without_19>, "select_first_zone has a default answer");
static_assert(std::is_abstract_v<map_data_without_20>, "supermap_has_modems has a default answer");
static_assert(std::is_abstract_v<map_data_without_21>, "supermap_current_modem has a default answer");
static_assert(std::is_abstract_v<map_data_without_22>, "supermap_select_modem has a default answer");
static_assert(std::is_abstract_v<map_data_without_23>, "supermap_relay_through_modem has a default answer");
static_assert(std::is_abstract_v<map_data_without_24>, "set_map_changed has a default answer");
static_assert(std::is_abstract_v<map_data_without_25>, "device_range_pairs has a default answer");
static_assert(std::is_abstract_v<map_data_without_26>, "reset_pair_settings has a default answer");
static_assert(std::is_abstract_v<map_data_without_27>, "set_distance_decimals has a default answer");
static_assert(std::is_abstract_v<map_data_without_28>, "floors_written has a default answer");
static_assert(std::is_abstract_v<map_data_without_29>, "floors_read has a default answer");
static_assert(std::is_abstract_v<map_data_without_30>, "frozen_range_written has a default answer");
static_assert(std::is_abstract_v<map_data_without_31>, "read_zones_from_modem has a default answer");
static_assert(std::is_abstract_v<map_data_without_32>, "follow_selected_submap has a default answer");
static_assert(std::is_abstract_v<map_data_without_33>, "calibration_file_read has a default answer");
static_assert(std::is_abstract_v<map_data_without_34>, "calibration_file_written has a default answer");
static_assert(std::is_abstract_v<map_data_without_35>, "range_matrix_show_all has a default answer");

// Nothing here needs to run, since compiling the body is the check. The ordinary build creates the
// complete class, which shows that an object of it can really be made.
void made() {
  map_data_without_99 whole;
  (void)whole;
#ifdef MAKE_ONE_LEFT_OUT
  // An abstract class cannot have objects, so this declaration is the error the expected failure
  // relies on. The assertions above still hold in that build, and any number from 0 to 35 would
  // serve as well as 18.
  map_data_without_18 left_out;
  (void)left_out;
#endif
}
