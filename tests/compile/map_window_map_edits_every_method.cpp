// Every method of the map window's link to the map data's edits must be implemented: the link gives no
// default answers, so a class that leaves any one of them out stays abstract (checked here
// for each method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT,
// which the check expects to fail).
#include "map/window/map_window_links.h"

#define VZ_CLASS_INC "map_window_map_edits_class.inc"
#define VZ_LINK_PREFIX map_window_map_edits_without_
#define VZ_METHODS 8
#define VZ_ONE_LEFT_OUT 7
#include "leave_each_out.inc"
