# Fails when a source file includes a header of a folder above its own.
# The folders, bottom to top; a folder may include itself and those below.
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake
set(layers platform base loader collections objects vm interop stdlib host tools)

set(failures "")
list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET layers ${index} layer)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.c")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" folder "${line}")
      list(FIND layers "${folder}" target)
      if(target GREATER index)
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        string(APPEND failures "  ${name}: ${line} (${layer} is below ${folder})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Upward includes break the layer order (${layers}):\n${failures}")
endif()
