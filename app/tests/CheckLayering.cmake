# Fails when a source of one area includes a header of an area that it does not link:
# common <- chain <- bridge, core; common <- vault, platform; all of them <- model. The signing core
# and the bridge's client do not include each other. Run as a CTest script with
# -DSOURCE_DIR=app/src.
cmake_minimum_required(VERSION 3.25)
set(allowed_common "common")
set(allowed_chain "common;chain")
set(allowed_bridge "common;chain;bridge")
set(allowed_core "common;chain;core")
set(allowed_vault "common;vault")
set(allowed_platform "common;platform")
set(allowed_model "common;chain;bridge;core;vault;platform;model")
set(areas common chain bridge core vault platform model)

set(faults "")
foreach(area IN LISTS areas)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${area}/*.h" "${SOURCE_DIR}/${area}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
      if(target IN_LIST areas AND NOT target IN_LIST allowed_${area})
        string(APPEND faults "\n  ${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes across areas that are not linked:${faults}")
endif()
