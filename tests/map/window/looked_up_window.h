// The map window and view as the code under test looks them up at every call (through
// getters, as the program's wiring hands them over): none until made, and gone again once
// the window is destroyed.
#pragma once

#include <QPointer>
#include <memory>

#include "map/view/map_view.h"
#include "offscreen_form.h"

namespace vz::maptest {

inline QPointer<Tvodudoduz_graph_form> looked_up_form;
inline trobot_map_view* looked_up_view = nullptr;
inline Tvodudoduz_graph_form* form_of_test() { return looked_up_form.data(); }
inline trobot_map_view* view_of_test() { return looked_up_view; }

// The window made offscreen on the view, finished, and handed to the getters.
inline std::unique_ptr<Tvodudoduz_graph_form> looked_up_window(trobot_map_view& view) {
  auto form = offscreen_form(view, map_window_links{});
  form->finish_creation();
  looked_up_form = form.get();
  looked_up_view = &view;
  return form;
}

// Gone at exit: the getters answer none.
inline void drop_looked_up_window(std::unique_ptr<Tvodudoduz_graph_form>& form) {
  form.reset();
  looked_up_view = nullptr;
}

}  // namespace vz::maptest
