// Every method of the live data's link to the output hub must be implemented: the link gives
// no default answers, so a class that leaves any one of them out stays abstract (checked here
// for each method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT,
// which the check expects to fail).
#include "live/live_links.h"

#define VZ_CLASS_INC "live_outputs_class.inc"
#define VZ_LINK_PREFIX live_outputs_without_
#define VZ_METHODS 5
#define VZ_ONE_LEFT_OUT 4
#include "leave_each_out.inc"
