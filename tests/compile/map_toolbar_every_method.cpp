// Every method of the map toolbar's link to the view switches and dot sizes must be implemented: the link gives no
// default answers, so a class that leaves any one of them out stays abstract (checked here
// for each method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT,
// which the check expects to fail).
#include "map/window/toolbar_links.h"

#define VZ_CLASS_INC "map_toolbar_class.inc"
#define VZ_LINK_PREFIX map_toolbar_without_
#define VZ_METHODS 11
#define VZ_ONE_LEFT_OUT 10
#include "leave_each_out.inc"
