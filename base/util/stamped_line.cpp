/*
 * Opens, appends to and closes the file on each call, so no handle is kept between lines.
 */
#include "base/util/stamped_line.h"

#include <cstdio>
#include <ctime>

namespace vz {

void append_stamped_line(const std::string& path, const char* time_format, const std::string& text) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[64];
  // After a 0 the buffer's contents are unspecified, so it is emptied.
  if (std::strftime(stamp, sizeof(stamp), time_format, &local) == 0) stamp[0] = '\0';
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s%s\n", stamp, text.c_str());
    std::fclose(f);
  }
}

}  // namespace vz
