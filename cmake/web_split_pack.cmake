# Splits the page's asset pack PACK in two emscripten file packages in OUT (cmake -P): what the Loading
# screen shows (the names in LIST), preloaded before the game starts (panipuri-loading.data and its
# loader panipuri-loading.js), and the rest (panipuri-game.data, panipuri-game.js), fetched while the
# Loading screen plays. Both are put under /assets.
#   -DPACK=<shrunk pack> -DLIST=<web/loading_pack.txt> -DWORK=<scratch folder> -DOUT=<page folder>
#   -DPACKAGER=<emscripten's file_packager.py> -DPYTHON=<python3>
cmake_policy(SET CMP0057 NEW)

file(STRINGS "${LIST}" lines)
set(loading "")
foreach(line ${lines})
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT EXISTS "${PACK}/${line}")
    message(FATAL_ERROR "${LIST} names ${line}, which the asset pack does not have")
  endif()
  list(APPEND loading "${line}")
endforeach()

file(REMOVE_RECURSE "${WORK}/loading" "${WORK}/game")
file(MAKE_DIRECTORY "${WORK}/loading" "${WORK}/game")
file(GLOB_RECURSE all RELATIVE "${PACK}" "${PACK}/*")
foreach(name ${all})
  if(name IN_LIST loading)
    set(to "${WORK}/loading/${name}")
  else()
    set(to "${WORK}/game/${name}")
  endif()
  get_filename_component(folder "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${PACK}/${name}" "${to}")
endforeach()

foreach(part loading game)
  execute_process(COMMAND "${PYTHON}" "${PACKAGER}" "panipuri-${part}.data" --preload "${WORK}/${part}@/assets"
                          "--js-output=panipuri-${part}.js" --export-name=Module
                  WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "packing ${part} of the asset pack failed")
  endif()
endforeach()
