# Builds the asset pack in the native build folder BUILD of the source tree SOURCE (cmake -P), configuring
# that build first when it has not been: the web build preloads the pack, and its picture tool is native.
if(NOT EXISTS "${BUILD}/build.ninja")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${BUILD}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
                  OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the native build in ${BUILD} failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --target panipuri_assets RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the asset pack in ${BUILD} failed")
endif()
