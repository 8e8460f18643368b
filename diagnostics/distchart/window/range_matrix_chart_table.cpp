/*
 * Copies the range matrix's rows into chart rows and passes its pair notifications to the one
 * current listener, dropping them while there is none.
 */
#include "diagnostics/distchart/window/range_matrix_chart_table.h"

namespace vz {

std::vector<chart_row> range_matrix_chart_table::rows() {
  std::vector<chart_row> out;
  out.reserve(size_t(table_.row_count()));
  for (int i = 0; i < table_.row_count(); ++i) {
    const range_matrix_row r = table_.row(i);
    out.push_back({r.address, r.sub_key});
  }
  return out;
}

// A new listener replaces the old one. The forwarder itself joins the table once, because
// unsubscribe only forgets the chart and leaves that link standing.
void range_matrix_chart_table::subscribe(distance_table_listener* listener) {
  listener_ = listener;
  if (!subscribed_) {
    subscribed_ = true;
    table_.subscribe(this);
  }
}

// A pair comes transmitter first, as the table hands its pairs to every listener.
void range_matrix_chart_table::pair_distance(const range_pair_distance& p) {
  if (!listener_) return;
  listener_->pair_distance({.first = p.tx, .first_sub = p.tx_sub, .first_mobile = p.tx_rovik, .second = p.rx,
                            .second_sub = p.rx_sub, .second_mobile = p.rx_rovik, .metres = p.metres,
                            .mode = p.mode});
}

}  // namespace vz
