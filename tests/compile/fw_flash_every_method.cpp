// Every method of the firmware write's link to the flash indicator must be implemented: the link gives no
// default answers, so a class that leaves any one of them out stays abstract (checked here
// for each method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT,
// which the check expects to fail).
#include "firmware/fw_links.h"

#define VZ_CLASS_INC "fw_flash_class.inc"
#define VZ_LINK_PREFIX fw_flash_without_
#define VZ_METHODS 9
#define VZ_ONE_LEFT_OUT 8
#include "leave_each_out.inc"
