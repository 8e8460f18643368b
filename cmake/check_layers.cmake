# Fails when a source includes what its layer may not see. Run as
#   cmake -DROOT=<tree> -DQT_HEADERS=<folder holding QtCore, QtGui, QtWidgets> -P check_layers.cmake
# The layers, lowest first: wire; the library (tessaro) and the simulator; the model base;
# the device model; the widgets shell; the areas; the program with its wiring. A layer may
# include its own folder and the layers below it, never one above, and the model layers
# (base, devices) never include Qt Gui or Qt Widgets: they test without a display.

cmake_minimum_required(VERSION 3.25)

set(_areas map live firmware robots diagnostics bench automation)

# Project folders a layer must not include.
set(_forbidden_wire tessaro base devices app program ${_areas} tools)
set(_forbidden_tessaro base devices app program ${_areas} tools)
set(_forbidden_tools base devices app program ${_areas})
set(_forbidden_base devices app program ${_areas} tools)
set(_forbidden_devices app program ${_areas} tools)
set(_forbidden_app program ${_areas} tools)
set(_forbidden_area program tools)
set(_model_layers base devices)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT not given")
endif()

function(_layer_of rel out)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top IN_LIST _areas)
    set(${out} area PARENT_SCOPE)
  elseif(top MATCHES "^(wire|tessaro|tools|base|devices|app)$")
    set(${out} ${top} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(_qt_forbidden_dirs)
if(QT_HEADERS)
  set(_qt_forbidden_dirs "${QT_HEADERS}/QtGui" "${QT_HEADERS}/QtWidgets")
endif()

set(_folders wire tessaro tools base devices app ${_areas})
set(_files)
foreach(f ${_folders})
  if(IS_DIRECTORY "${ROOT}/${f}")
    file(GLOB_RECURSE _found RELATIVE "${ROOT}" "${ROOT}/${f}/*.h" "${ROOT}/${f}/*.cpp" "${ROOT}/${f}/*.inc" "${ROOT}/${f}/*.c")
    list(APPEND _files ${_found})
  endif()
endforeach()

set(_violations 0)
foreach(rel ${_files})
  _layer_of("${rel}" layer)
  if(NOT layer)
    continue()
  endif()
  file(STRINGS "${ROOT}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" inc "${line}")
    string(REGEX MATCH "^[^/]+" inc_top "${inc}")
    set(bad "")
    if(inc MATCHES "/" AND inc_top IN_LIST _forbidden_${layer})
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
