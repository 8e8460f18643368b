// What the model base leaves to the desktop: modal message boxes, opening documents and
// folders, the palette's system colours and whether this program is in front. The shell
// installs these once at start-up; without them the base answers as if no desktop were
// there (no box, nothing opened, system colours as their low bytes).
#pragma once

#include <QUrl>

#include <string>

namespace vz {

void install_desktop_services();

// What the desktop is asked to open: a web address as it stands, anything else as a file
// or folder of this machine.
QUrl document_url(const std::string& path_or_address);

// Subscriber 28: the foreground flag from the window system (a window of this program has
// the focus and the application is active).
void refresh_foreground_flag();

}  // namespace vz
