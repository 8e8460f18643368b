// Every method of the device code's link to the device list's own handling must be
// implemented: the link gives no default answers, so a class that leaves any one of them out
// stays abstract (checked here for each method in turn), and making an object of one does not
// build (MAKE_ONE_LEFT_OUT, which the check expects to fail).
#include "devices/links/device_list_link.h"

#define VZ_CLASS_INC "device_list_class.inc"
#define VZ_LINK_PREFIX device_list_without_
#define VZ_METHODS 14
#define VZ_ONE_LEFT_OUT 13
#include "leave_each_out.inc"
