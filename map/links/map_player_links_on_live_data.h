// The map window's player, recorder and curve cells on the live data's track-curve pick,
// the on-device recorder and the curve windows; the map view's fix counting; and the map
// as the real-time players' drawing target.
#pragma once

namespace vz {

struct map_window_links;
struct map_view_links;
class rtp_track_target;

// The player, recorder and curve cells' links of the map window.
void plug_map_player_links(map_window_links& links);
// The map view's fixes feed the curve counters and the recorder's motion measure.
void plug_map_position_feed(map_view_links& links);
// Where the real-time players' flushes draw and log: the map's track paths and dot rings.
rtp_track_target& map_rtp_track_target();

}  // namespace vz
