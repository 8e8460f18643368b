// Every method of the live data's link to the map file in force must be implemented: the link
// gives no default answers, so a class that leaves any one of them out stays abstract (checked
// here for each method in turn), and making an object of one does not build
// (MAKE_ONE_LEFT_OUT, which the check expects to fail).
#include "live/live_links.h"

#define VZ_CLASS_INC "live_map_files_class.inc"
#define VZ_LINK_PREFIX live_map_files_without_
#define VZ_METHODS 2
#define VZ_ONE_LEFT_OUT 1
#include "leave_each_out.inc"
