// The distance table of the map data as the distances chart reads it: its rows in table
// order and its notifications, forwarded to whichever chart listens now. The table keeps
// its listeners for the whole run, so it holds this forwarder and the forwarder the chart.
#pragma once

#include "diagnostics/distchart/distchart_links.h"
#include "map/data/range_matrix.h"

namespace vz {

class range_matrix_chart_table final : public distance_table_link, private range_matrix_listener {
 public:
  explicit range_matrix_chart_table(range_matrix& table) : table_(table) {}

  std::vector<chart_row> rows() override;
  void subscribe(distance_table_listener* listener) override;
  void unsubscribe(distance_table_listener* listener) override {
    if (listener_ == listener) listener_ = nullptr;
  }

 private:
  void rows_rebuilt() override {
    if (listener_) listener_->rows_rebuilt();
  }
  void pair_distance(const range_pair_distance& p) override;

  range_matrix& table_;
  distance_table_listener* listener_ = nullptr;
  bool subscribed_ = false;
};

}  // namespace vz
