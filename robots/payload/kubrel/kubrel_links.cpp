#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

namespace {
kubrel_link_set stand_ins() {
  return {&shared_stand_in<kubrel_map_link_stand_in>(), &shared_stand_in<kubrel_map_extras_stand_in>(),
          &shared_stand_in<kubrel_bench_stand_in>()};
}
}  // namespace

kubrel_link_set& kubrel_links() {
  static kubrel_link_set links = stand_ins();
  return links;
}

void reset_kubrel_links() { kubrel_links() = stand_ins(); }

}  // namespace vz
