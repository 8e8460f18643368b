# Compares three lists of the library's exports and fails on any difference:
#   the symbols that the built shared library defines (nm -D --defined-only),
#   the list that its version script is made from (LIST),
#   the functions that the public headers (the .h files of the folder HEADERS) declare
#   with TESSARO_API.
# Run as: cmake -DLIBRARY=... -DLIST=... -DHEADERS=... -P check_exports.cmake
foreach(var LIBRARY LIST HEADERS)
  if(NOT EXISTS "${${var}}")
    message(FATAL_ERROR "${var} not found: '${${var}}'")
  endif()
endforeach()

find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
set(defined)
string(REPLACE "\n" ";" nm_lines "${nm_out}")
foreach(line IN LISTS nm_lines)
  # "address type name[@version]"; absolute symbols (type A) are version nodes.
  if(line MATCHES "^[0-9a-fA-F]* +([^A ]) +([^@ ]+)")
    list(APPEND defined "${CMAKE_MATCH_2}")
  endif()
endforeach()

file(STRINGS "${LIST}" listed REGEX "^[A-Za-z_][A-Za-z0-9_]*$")

set(api_lines)
file(GLOB headers "${HEADERS}/*.h")
foreach(header IN LISTS headers)
  file(STRINGS "${header}" lines REGEX "^TESSARO_API ")
  list(APPEND api_lines ${lines})
endforeach()
set(declared)
foreach(line IN LISTS api_lines)
  # A header of a single declaration gives its line's closing ';' as an empty list item.
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*) *\\(")
    list(APPEND declared "${CMAKE_MATCH_1}")
  else()
    message(SEND_ERROR "cannot read the declaration: ${line}")
  endif()
endforeach()

set(failed FALSE)
function(report_missing what from in)
  set(missing ${${from}})
  list(REMOVE_ITEM missing ${${in}})
  if(missing)
    list(SORT missing)
    list(JOIN missing "\n  " text)
    message(SEND_ERROR "${what}:\n  ${text}")
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

report_missing("exported by the library but not listed in exports.txt" defined listed)
report_missing("listed in exports.txt but not exported by the library" listed defined)
report_missing("declared in the public headers but not listed in exports.txt" declared listed)
report_missing("listed in exports.txt but not declared in the public headers" listed declared)

foreach(name_list listed declared)
  set(copy ${${name_list}})
  list(REMOVE_DUPLICATES copy)
  list(LENGTH copy unique)
  list(LENGTH ${name_list} all)
  if(NOT unique EQUAL all)
    message(SEND_ERROR "${name_list} names a symbol twice")
    set(failed TRUE)
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "the exports of ${LIBRARY} do not match")
endif()
list(LENGTH listed count)
message(STATUS "${count} exports match")
