// What the distances chart needs of the rest: the distance table's rows in table order and
// its two notifications (rows rebuilt, a pair distance of a stored devices-coordinates
// pack). The wiring plugs the map data's table; the stand-in has no rows and never calls.
#pragma once

#include <vector>

#include "base/state/stand_ins.h"
#include "diagnostics/distchart/distance_chart.h"

namespace vz {

class distance_table_listener {
 public:
  virtual ~distance_table_listener() = default;
  virtual void rows_rebuilt() = 0;
  virtual void pair_distance(const chart_pair& p) = 0;
};

class distance_table_link {
 public:
  virtual ~distance_table_link() = default;
  virtual std::vector<chart_row> rows() = 0;
  // The listener hears the table from now on; a later call replaces it.
  virtual void subscribe(distance_table_listener* listener) = 0;
  // The listener hears nothing more (a window going away); another listener stays.
  virtual void unsubscribe(distance_table_listener* listener) = 0;
};

class distance_table_stand_in : public distance_table_link, public stand_in {
 public:
  distance_table_stand_in() : stand_in("distances chart -> distance table") {}
  std::vector<chart_row> rows() override { return {}; }
  void subscribe(distance_table_listener*) override {}
  void unsubscribe(distance_table_listener*) override {}
};

// The plugged table (the stand-in until the wiring plugs it).
distance_table_link*& distance_table();

}  // namespace vz
