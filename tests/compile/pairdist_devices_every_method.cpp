// Every method of the beacon-pair distance window's link to the device list must be
// implemented: the link gives no default answers, so a class that leaves any one of them out
// stays abstract (checked here for each method in turn), and making an object of one does
// not build (MAKE_ONE_LEFT_OUT, which the check expects to fail).
#include "diagnostics/pairdist/pairdist_links.h"

#define VZ_CLASS_INC "pairdist_devices_class.inc"
#define VZ_LINK_PREFIX pairdist_devices_without_
#define VZ_METHODS 7
#define VZ_ONE_LEFT_OUT 5
#include "leave_each_out.inc"
