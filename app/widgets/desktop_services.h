// What the model base leaves to the desktop: modal message boxes, opening documents and
// folders, the palette's system colours and whether this program is in front. The shell
// installs these once at start-up; without them the base answers as if no desktop were
// there (no box, nothing opened, system colours as their low bytes).
#pragma once

namespace vz {

void install_desktop_services();

// Subscriber 28: the foreground flag from the window system (a window of this program has
// the focus and the application is active).
void refresh_foreground_flag();

}  // namespace vz
