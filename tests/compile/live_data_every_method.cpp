// Every method of the main window's link to the live data must be implemented: the link gives no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include "app/shell/main_window_links.h"

#define VZ_CLASS_INC "live_data_class.inc"
#define VZ_LINK_PREFIX live_data_without_
#define VZ_METHODS 6
#define VZ_ONE_LEFT_OUT 5
#include "leave_each_out.inc"
