// Replacing a file's whole text so that a reader never sees half of it and a failure leaves
// the old file as it was.
#pragma once

#include <string>

namespace vz {

// Writes text to a fresh file beside path (never through a link of that name), flushes it
// to disk and renames it over path. Throws std::system_error naming the step that failed;
// the temporary file is removed then.
void replace_file(const std::string& path, const std::string& text);

}  // namespace vz
