// Every method of the map window's link to device 0's update rates and the stream's clocks must be implemented: the link gives no
// default answers, so a class that leaves any one of them out stays abstract (checked here
// for each method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT,
// which the check expects to fail).
#include "map/window/map_window_links.h"

#define VZ_CLASS_INC "map_window_status_class.inc"
#define VZ_LINK_PREFIX map_window_status_without_
#define VZ_METHODS 3
#define VZ_ONE_LEFT_OUT 2
#include "leave_each_out.inc"
