// Every method of the device code's link to the live data must be implemented: the link gives
// no default answers, so a class that leaves any one of them out stays abstract (checked here
// for each method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT,
// which the check expects to fail).
#include "devices/links/live_link.h"

#define VZ_CLASS_INC "devices_live_class.inc"
#define VZ_LINK_PREFIX devices_live_without_
#define VZ_METHODS 19
#define VZ_ONE_LEFT_OUT 16
#include "leave_each_out.inc"
