// The two benches' windows as the map's test shortcuts reach them: whether a bench shows,
// the beacon bench opened for the selected unit (the robot bench for a robot), and the end
// of the Wi-Fi stage's countdown on the beacon bench. Before a bench's window is made every
// call finds no bench.
#pragma once

#include "map/window/map_window_links.h"

namespace vz {

class map_test_benches_on_bench_windows final : public map_test_benches {
 public:
  bool bench_shown(bool robot) override;
  void open_multitest() override;
  void wifi_countdown_over() override;
};

}  // namespace vz
