// The IMU log's dots go on the map view's IMU path.
#pragma once

#include <memory>

#include "diagnostics/imupp/imupp_links.h"

namespace vz {

class tdrawitem_dotted_path;

// The map view's IMU path, once the map view exists.
class imupp_dot_sink_on_map_view final : public imupp_dot_sink {
 public:
  void add_dot(const imupp_dot& dot) override;
  void clear_dots() override;
  void request_clear() override;
  void set_suspended(bool on) override;

 private:
  imupp_dot_sink* sink();
  tdrawitem_dotted_path* path_ = nullptr;
  std::unique_ptr<imupp_map_path_dots> sink_;
};

}  // namespace vz
