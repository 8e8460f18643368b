// "Open this folder or document in the desktop" goes through one replaceable hook, so
// tests can see what would be opened without starting a file browser.
#pragma once

#include <functional>
#include <string>

namespace vz {

// A folder, a document, or a web address.
using open_document_fn = std::function<void(const std::string& path)>;

// The current hook; the widgets shell points it at the desktop.
open_document_fn& open_document_hook();

// Whether the text is a web address (a scheme such as https: or mailto: before anything
// else) rather than a path on this machine.
bool is_web_address(const std::string& text);

}  // namespace vz
