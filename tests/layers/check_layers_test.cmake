# The layer check against small trees: a clean one passes, and each planted forbidden
# include fails it and is named. Run with -DCHECK=<check_layers.cmake> -DQT_HEADERS=<dir>
# -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.25)

function(write_tree name)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/wire/crc.h" "#include <cstdint>\n")
  file(WRITE "${root}/tessaro/ports/port.cpp" "#include \"tessaro/ports/port.h\"\n#include \"wire/crc.h\"\n")
  file(WRITE "${root}/base/queue/queue.cpp" "#include <QTimer>\n#include \"base/util/x.h\"\n#include \"tessaro.h\"\n")
  file(WRITE "${root}/devices/records/record.h" "#include \"base/queue/queue.h\"\n#include <QObject>\n")
  file(WRITE "${root}/app/shell/main_window.cpp" "#include <QWidget>\n#include \"devices/records/record.h\"\n")
  file(WRITE "${root}/map/view/view.cpp" "#include \"app/shell/main_window.h\"\n#include <QPainter>\n")
  file(WRITE "${root}/map/window/window.cpp" "#include <QWidget>\n#include \"map/view/view.h\"\n#include \"live/stream/stream.h\"\n")
  file(WRITE "${root}/live/stream/stream.h" "#include <unistd.h>\n#include \"firmware/image.h\"\n#include \"tessaro.h\"\n")
  file(WRITE "${root}/robots/motion/route.h" "#include \"map/view/view.h\"\n#include <tessaro.h>\n")
  file(WRITE "${root}/automation/commands/flash.cpp" "#include \"bench/rssi/rssi.h\"\n#include \"firmware/image.h\"\n")
  file(WRITE "${root}/program/wiring/wiring.cpp" "#include \"automation/commands/flash.h\"\n#include \"robots/motion/route.h\"\n")
  file(WRITE "${root}/benchmarks/scene.h" "#include \"map/view/view.h\"\n")
  file(WRITE "${root}/benchmarks/map_bench.cpp" "#include \"benchmarks/scene.h\"\n#include \"tools/devsim/sim.h\"\n")
  set(tree_root "${root}" PARENT_SCOPE)
endfunction()

function(run_check root expect_fail expect_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DQT_HEADERS=${QT_HEADERS} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(expect_fail AND rc EQUAL 0)
    message(FATAL_ERROR "planted include not caught (${expect_text}):\n${all}")
  endif()
  if(NOT expect_fail AND NOT rc EQUAL 0)
    message(FATAL_ERROR "clean tree refused:\n${all}")
  endif()
  if(expect_text AND NOT all MATCHES "${expect_text}")
    message(FATAL_ERROR "expected '${expect_text}' in:\n${all}")
  endif()
endfunction()

write_tree(clean)
run_check("${tree_root}" FALSE "")

# Each case: the file, what is planted in it, and the words the check must name it with.
set(cases
  "tessaro/ports/port.cpp|#include \"app/shell/main_window.h\"|tessaro/ports/port.cpp: .*may not include app/"
  "tessaro/ports/port.cpp|#include \"base/util/x.h\"|layer 'tessaro' may not include base/"
  "base/queue/queue.cpp|#include <QWidget>|base/queue/queue.cpp: .*Qt Gui or Qt Widgets"
  "base/queue/queue.cpp|#include <QtWidgets/QLabel>|Qt Gui or Qt Widgets"
  "base/queue/queue.cpp|#include \"app/shell/main_window.h\"|layer 'base' may not include app/"
  "devices/records/record.h|#include <QPainter>|devices/records/record.h: .*Qt Gui or Qt Widgets"
  "devices/records/record.h|#include \"map/view/view.h\"|layer 'devices' may not include map/"
  "app/shell/main_window.cpp|#include \"program/wiring/wiring.h\"|layer 'app' may not include program/"
  "map/view/view.cpp|#include \"program/wiring/wiring.h\"|layer 'map' may not include program/"
  "map/view/view.cpp|#include \"robots/motion/route.h\"|map/view/view.cpp: .*layer 'map' may not include robots/"
  "live/stream/stream.h|#include \"map/view/view.h\"|layer 'live' may not include map/"
  "firmware/image.h|#include \"automation/commands/flash.h\"|layer 'firmware' may not include automation/"
  "bench/rssi/rssi.h|#include \"tools/devsim/sim.h\"|layer 'bench' may not include tools/"
  "program/wiring/wiring.cpp|#include \"tools/devsim/sim.h\"|layer 'program' may not include tools/"
  "map/window/window.cpp|#include \"route.h\"|map/window/window.cpp: #include route.h: .*bare name"
  "map/window/window.cpp|#include <route.h>|map/window/window.cpp: #include route.h: .*bare name"
  "benchmarks/map_bench.cpp|#include \"scene.h\"|benchmarks/map_bench.cpp: #include scene.h: .*bare name"
  "map/view/view.cpp|#include <QWidget>|map/view/view.cpp: .*map's engine and view may not include Qt Widgets"
  "map/engine/canvas.cpp|#include <QtWidgets/QLabel>|map/engine/canvas.cpp: .*may not include Qt Widgets")
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 planted)
  list(GET parts 2 text)
  math(EXPR n "${n} + 1")
  write_tree(case${n})
  file(APPEND "${tree_root}/${file}" "${planted}\n")
  run_check("${tree_root}" TRUE "${text}")
endforeach()
message("check_layers: clean tree passed, ${n} planted includes caught")
