// Every method of the device code's link to the map view and window must be implemented: the link gives no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include "devices/links/map_links.h"

#define VZ_CLASS_INC "map_view_class.inc"
#define VZ_LINK_PREFIX map_view_without_
#define VZ_METHODS 26
#define VZ_ONE_LEFT_OUT 13
#include "leave_each_out.inc"
