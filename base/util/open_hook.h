// "Open this folder or document in the desktop" goes through one replaceable hook, so
// tests can see what would be opened without starting a file browser.
#pragma once

#include <functional>
#include <string>

namespace vz {

// A folder, a document, or a web address; true when a program of the desktop took it.
using open_document_fn = std::function<bool(const std::string& path)>;

// The current hook; the widgets shell points it at the desktop.
open_document_fn& open_document_hook();

// Opens it through the hook. When nothing could (no web browser or file manager), the
// operator is told so in a message that holds the address or path to copy; false then.
bool open_document(const std::string& path);

// Whether the text is a web address (a scheme such as https: or mailto: before anything
// else) rather than a path on this machine.
bool is_web_address(const std::string& text);

}  // namespace vz
