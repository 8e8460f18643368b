/*
 * Demangles type names through the C++ ABI, falling back to the raw name on failure.
 */
#include "base/util/type_name.h"

#include <cxxabi.h>

#include <cstdlib>

namespace vz {

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : type.name();
  // __cxa_demangle allocates with malloc, so the result is freed here, after the copy.
  std::free(plain);
  return name;
}

std::string short_type_name(const std::type_info& type) {
  std::string name = type_name(type);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

}  // namespace vz
