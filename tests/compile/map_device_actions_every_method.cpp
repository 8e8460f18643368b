// Every method of the map view's link to what a press on a device item starts (drags, popups,
// selection, the beacon pick) must be implemented: the link gives no default answers, so a
// class that leaves any one of them out stays abstract (checked here for each method in
// turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the check
// expects to fail).
#include "map/view/map_view_links.h"

#define VZ_CLASS_INC "map_device_actions_class.inc"
#define VZ_LINK_PREFIX map_device_actions_without_
#define VZ_METHODS 19
#define VZ_ONE_LEFT_OUT 17
#include "leave_each_out.inc"
