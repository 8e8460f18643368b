/*
 * Answers the submap count from the shared list at each call.
 */
#include "map/links/modem_submaps_on_submaps_list.h"

#include "map/data/submap_model.h"

namespace vz {

int modem_submaps_on_submaps_list::submap_count() { return main_submaps().count(); }

}  // namespace vz
