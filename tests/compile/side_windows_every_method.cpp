// Every method of the main window's link to the side windows must be implemented: the link gives no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include "app/shell/main_window_links.h"

#define VZ_CLASS_INC "side_windows_class.inc"
#define VZ_LINK_PREFIX side_windows_without_
#define VZ_METHODS 8
#define VZ_ONE_LEFT_OUT 2
#include "leave_each_out.inc"
