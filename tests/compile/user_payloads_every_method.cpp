// Every method of the device code's link to the user payload handlers must be implemented: the
// link gives no default answers, so a class that leaves any one of them out stays abstract
// (checked here for each method in turn), and making an object of one does not build
// (MAKE_ONE_LEFT_OUT, which the check expects to fail).
#include "devices/links/robots_link.h"

#define VZ_CLASS_INC "user_payloads_class.inc"
#define VZ_LINK_PREFIX user_payloads_without_
#define VZ_METHODS 7
#define VZ_ONE_LEFT_OUT 6
#include "leave_each_out.inc"
