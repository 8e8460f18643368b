/*
 * Forwards dots and path requests to the map view's IMU path through an adapter made on demand.
 * While the view or its path is missing they are dropped, not kept for later.
 */
#include "diagnostics/links/imupp_dot_sink_on_map_view.h"

#include "map/view/map_view.h"
#include "map/view/track_dots.h"

namespace vz {

void imupp_dot_sink_on_map_view::add_dot(const imupp_dot& dot) {
  if (imupp_dot_sink* s = sink()) s->add_dot(dot);
}

void imupp_dot_sink_on_map_view::clear_dots() {
  if (imupp_dot_sink* s = sink()) s->clear_dots();
}

void imupp_dot_sink_on_map_view::request_clear() {
  if (imupp_dot_sink* s = sink()) s->request_clear();
}

void imupp_dot_sink_on_map_view::set_suspended(bool on) {
  if (imupp_dot_sink* s = sink()) s->set_suspended(on);
}

imupp_dot_sink* imupp_dot_sink_on_map_view::sink() {
  trobot_map_view* view = current_map_view();
  tdrawitem_dotted_path* path = view ? view->track_path(trobot_map_view::kImuPath) : nullptr;
  if (!path) return nullptr;
  // The adapter is bound to one path, so a different path needs a new adapter, while an unchanged
  // path keeps the existing one.
  if (path != path_) {
    path_ = path;
    sink_ = std::make_unique<imupp_map_path_dots>(*path);
  }
  return sink_.get();
}

}  // namespace vz
