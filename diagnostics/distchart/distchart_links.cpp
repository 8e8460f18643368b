#include "diagnostics/distchart/distchart_links.h"

namespace vz {

distance_table_link*& distance_table() {
  static distance_table_link* link = &shared_stand_in<distance_table_stand_in>();
  return link;
}

}  // namespace vz
