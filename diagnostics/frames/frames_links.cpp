/*
 * Keeps the links in a function-local static, built on the first call.
 */
#include "diagnostics/frames/frames_links.h"

namespace vz {

frames_links& received_frames_links() {
  static frames_links links;
  return links;
}

}  // namespace vz
