// Readable C++ type names for diagnostics ("std::runtime_error", "vz::tasync_queue").
#pragma once

#include <string>
#include <typeinfo>

namespace vz {

std::string type_name(const std::type_info& type);
// The name without its namespaces.
std::string short_type_name(const std::type_info& type);

}  // namespace vz
