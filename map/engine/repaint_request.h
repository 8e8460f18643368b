// The one way to get the map drawn again: any part that changed what the map shows raises
// the request, and the map window's main tick takes it and repaints. Safe from any thread.
#pragma once

namespace vz {

void request_map_repaint();
// Answers whether a repaint was requested since the last call, and clears the request.
bool take_map_repaint_request();
bool map_repaint_requested();

}  // namespace vz
