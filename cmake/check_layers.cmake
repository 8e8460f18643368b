# Fails when a source includes what its layer may not see. Run as
#   cmake -DROOT=<tree> -DQT_HEADERS=<folder holding QtCore, QtGui, QtWidgets> -P check_layers.cmake
# The layers, lowest first: wire; the library (tessaro) and the simulator; the model base;
# the device model; the widgets shell; the areas; the program with its wiring. A layer may
# include its own folder and the layers below it, never one above, and the model layers
# (base, devices) never include Qt Gui or Qt Widgets: they test without a display. The map's
# engine and view draw on Qt Gui alone; only the map window above them brings Qt Widgets.
# The areas are layers of their own, in the order of _areas: an area sees the areas before
# it and none after it, so no two areas can lean on each other. The program never includes
# the simulator. A project header is included by its path from the tree's root, so the
# folder it comes from is seen (and checked); only the library's public headers (tessaro.h,
# tessaro_line.h) go by their bare names. The benchmarks may measure any layer.

cmake_minimum_required(VERSION 3.25)

# Lowest first.
set(_areas firmware live map robots diagnostics bench automation)

# Project folders a layer must not include.
set(_forbidden_wire tessaro base devices app program ${_areas} tools)
set(_forbidden_tessaro base devices app program ${_areas} tools)
set(_forbidden_tools base devices app program ${_areas})
set(_forbidden_base devices app program ${_areas} tools)
set(_forbidden_devices app program ${_areas} tools)
set(_forbidden_app program ${_areas} tools)
set(_above ${_areas})
foreach(a ${_areas})
  list(REMOVE_AT _above 0)
  set(_forbidden_${a} program tools ${_above})
endforeach()
set(_forbidden_program tools)
set(_forbidden_benchmarks)
set(_model_layers base devices)
set(_gui_only_folders map/engine map/view map/data map/files)
set(_public_bare_names tessaro.h tessaro_line.h)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT not given")
endif()

function(_layer_of rel out)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top IN_LIST _areas OR top MATCHES "^(wire|tessaro|tools|base|devices|app|program|benchmarks)$")
    set(${out} ${top} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(_qt_forbidden_dirs)
set(_widgets_dir)
if(QT_HEADERS)
  set(_qt_forbidden_dirs "${QT_HEADERS}/QtGui" "${QT_HEADERS}/QtWidgets")
  set(_widgets_dir "${QT_HEADERS}/QtWidgets")
endif()

set(_folders wire tessaro tools base devices app ${_areas} program benchmarks)
set(_files)
foreach(f ${_folders})
  if(IS_DIRECTORY "${ROOT}/${f}")
    file(GLOB_RECURSE _found RELATIVE "${ROOT}" "${ROOT}/${f}/*.h" "${ROOT}/${f}/*.cpp" "${ROOT}/${f}/*.inc" "${ROOT}/${f}/*.c")
    list(APPEND _files ${_found})
  endif()
endforeach()

# The bare names of the project's headers: such a name in angle brackets would reach one of
# them through an include path instead of naming its folder.
set(_header_names)
foreach(rel ${_files})
  if(rel MATCHES "\\.(h|inc)$")
    get_filename_component(n "${rel}" NAME)
    list(APPEND _header_names "${n}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _header_names)
list(REMOVE_ITEM _header_names ${_public_bare_names})

set(_violations 0)
foreach(rel ${_files})
  _layer_of("${rel}" layer)
  if(NOT layer)
    continue()
  endif()
  set(gui_only FALSE)
  foreach(g ${_gui_only_folders})
    if(rel MATCHES "^${g}/")
      set(gui_only TRUE)
    endif()
  endforeach()
  file(STRINGS "${ROOT}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" inc "${line}")
    string(REGEX MATCH "^[^/]+" inc_top "${inc}")
    set(bad "")
    if(NOT inc MATCHES "/" AND NOT inc IN_LIST _public_bare_names
       AND (line MATCHES "\"" OR inc IN_LIST _header_names))
      set(bad "a project header is included by its path from the tree's root, not by a bare name")
    elseif(inc MATCHES "/" AND inc_top IN_LIST _forbidden_${layer})
      set(bad "layer '${layer}' may not include ${inc_top}/")
    elseif(layer IN_LIST _model_layers)
      if(inc MATCHES "^Qt(Gui|Widgets)/")
        set(bad "model code may not include Qt Gui or Qt Widgets")
      elseif(inc MATCHES "^Q[A-Za-z]+$")
        foreach(d ${_qt_forbidden_dirs})
          if(EXISTS "${d}/${inc}")
            set(bad "model code may not include Qt Gui or Qt Widgets (${inc})")
          endif()
        endforeach()
      endif()
    elseif(gui_only)
      if(inc MATCHES "^QtWidgets/")
        set(bad "the map's engine and view may not include Qt Widgets")
      elseif(inc MATCHES "^Q[A-Za-z]+$" AND _widgets_dir AND EXISTS "${_widgets_dir}/${inc}")
        set(bad "the map's engine and view may not include Qt Widgets (${inc})")
      endif()
    endif()
    if(bad)
      message("${rel}: #include ${inc}: ${bad}")
      math(EXPR _violations "${_violations} + 1")
    endif()
  endforeach()
endforeach()

if(_violations GREATER 0)
  message(FATAL_ERROR "check_layers: ${_violations} forbidden include(s)")
endif()
