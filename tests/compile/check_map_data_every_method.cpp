// Every method of the device checks' link to the submaps list must be implemented: the link
// gives no default answers, so a class that leaves any one of them out stays abstract
// (checked here for each method in turn), and making an object of one does not build
// (MAKE_ONE_LEFT_OUT, which the check expects to fail).
#include "devices/checks/check_links.h"

#define VZ_CLASS_INC "check_map_data_class.inc"
#define VZ_LINK_PREFIX check_map_data_without_
#define VZ_METHODS 12
#define VZ_ONE_LEFT_OUT 8
#include "leave_each_out.inc"
