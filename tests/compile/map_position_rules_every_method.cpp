// Every method of the map's position rules must be implemented: the rules give no default
// answers, so a class that leaves any one of them out stays abstract (checked here for each
// method in turn), and making an object of one does not build (MAKE_ONE_LEFT_OUT, which the
// check expects to fail).
#include "map/view/map_view_links.h"

#define VZ_CLASS_INC "map_position_rules_class.inc"
#define VZ_LINK_PREFIX rules_without_
#define VZ_METHODS 17
#define VZ_ONE_LEFT_OUT 9
#include "leave_each_out.inc"
