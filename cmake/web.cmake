# The web build (the `web` preset, emscripten): the engine and the game compiled to WebAssembly with the
# browser backend of engine/backend/web, and the page in build/web/web. No libcurl, SDL or JVM: the browser
# gives the HTTP client (fetch), the sound (Web Audio), the store's keeping (localStorage), the input and
# the canvas. The asset pack is built by the native build (its picture tool is a native program) and
# preloaded into the page's file system.
#
# Included by the top-level CMakeLists.txt only when EMSCRIPTEN is set; the native build never reads it.

set(PANIPURI_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build/default" CACHE PATH
    "The native build whose asset pack the page preloads")
set(PANIPURI_PUGIXML_SOURCE "${CMAKE_SOURCE_DIR}/build/web-deps/pugixml" CACHE PATH
    "pugixml's source (web/deps.sh unpacks Debian's source package there)")
set(PANIPURI_NATIVE_ASSETS "${PANIPURI_NATIVE_BUILD}/assets")
# The pack the page preloads: the native pack with its pictures shrunk losslessly (web/shrink_pictures.sh).
set(PANIPURI_WEB_ASSETS "${CMAKE_BINARY_DIR}/pack")
set(PANIPURI_WEB_OUT "${CMAKE_BINARY_DIR}/web")

if(NOT EXISTS "${PANIPURI_PUGIXML_SOURCE}/src/pugixml.cpp")
  message(FATAL_ERROR "no pugixml source in ${PANIPURI_PUGIXML_SOURCE}: run web/deps.sh first")
endif()

# stb's image reader and writer are header-only (Debian's libstb-dev): seen through a folder of their own,
# so that no other native header comes into the WebAssembly build.
find_path(PANIPURI_STB_DIR stb/stb_image.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web-include")
file(CREATE_LINK "${PANIPURI_STB_DIR}/stb" "${CMAKE_BINARY_DIR}/web-include/stb" SYMBOLIC)
include_directories(SYSTEM "${CMAKE_BINARY_DIR}/web-include")

# pugixml, compiled from its source for WebAssembly (the particle descriptions are XML).
add_library(panipuri_pugixml STATIC "${PANIPURI_PUGIXML_SOURCE}/src/pugixml.cpp")
target_include_directories(panipuri_pugixml SYSTEM PUBLIC "${PANIPURI_PUGIXML_SOURCE}/src")

# --- the engine, with the browser's drivers (engine/backend/web) in place of the desktop's -----------------
# Left out: the desktop's drivers (libcurl's transport; the PNG and JPEG readers and the screenshot writer,
# on zlib and libjpeg), which web/main.cpp does not choose.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/backend/")
set(PANIPURI_DESKTOP_DRIVER_SOURCES engine/driver/desktop_drivers.cpp engine/net/curl_transport.cpp
    engine/driver/desktop_picture_codec.cpp engine/assets/png_reader.cpp engine/assets/jpeg_reader.cpp
    engine/render/screenshot.cpp)
foreach(source ${PANIPURI_DESKTOP_DRIVER_SOURCES})
  list(REMOVE_ITEM ENGINE_SOURCES "${CMAKE_SOURCE_DIR}/${source}")
endforeach()
file(GLOB WEB_BACKEND_SOURCES CONFIGURE_DEPENDS engine/backend/web/*.cpp)
add_library(panipuri_engine STATIC ${ENGINE_SOURCES} ${WEB_BACKEND_SOURCES})
target_include_directories(panipuri_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(panipuri_engine PRIVATE panipuri_pugixml)
# The page's file system holds the asset pack at /assets.
target_compile_definitions(panipuri_engine PUBLIC PANIPURI_ASSETS_DIR="/assets")

# --- the game: its objects go into the page whole (the load hook is found through a weak symbol) ----------
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS app/*.cpp screens/*.cpp levels/*.cpp stages/*.cpp)
add_library(panipuri_game OBJECT ${GAME_SOURCES})
target_link_libraries(panipuri_game PUBLIC panipuri_engine)

# --- the native asset pack --------------------------------------------------------------------------------
# Built by the native build of this source tree (configured first when it is not yet).
set(PANIPURI_WEB_ASSETS_STAMP "${PANIPURI_NATIVE_BUILD}/tools/panipuri_assets.stamp")
add_custom_target(panipuri_native_assets
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${PANIPURI_NATIVE_BUILD}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_native_assets.cmake
  BYPRODUCTS ${PANIPURI_WEB_ASSETS_STAMP}
  COMMENT "Building the asset pack natively in ${PANIPURI_NATIVE_BUILD}"
  VERBATIM)

# The pictures shrunk for the page (only those that changed since the last build).
set(PANIPURI_WEB_PACK_STAMP "${CMAKE_BINARY_DIR}/pack.stamp")
add_custom_command(
  OUTPUT ${PANIPURI_WEB_PACK_STAMP}
  COMMAND ${CMAKE_SOURCE_DIR}/web/shrink_pictures.sh ${PANIPURI_NATIVE_ASSETS} ${PANIPURI_WEB_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E touch ${PANIPURI_WEB_PACK_STAMP}
  DEPENDS ${PANIPURI_WEB_ASSETS_STAMP} ${CMAKE_SOURCE_DIR}/web/shrink_pictures.sh
  COMMENT "Shrinking the pictures for the page"
  VERBATIM)
add_custom_target(panipuri_web_pack DEPENDS ${PANIPURI_WEB_PACK_STAMP})
add_dependencies(panipuri_web_pack panipuri_native_assets)

# The pack in two file packages: what the Loading screen shows, preloaded before the game starts, and the
# rest, fetched while the Loading screen plays (web/loading_pack.txt names the first).
find_program(PANIPURI_PYTHON python3 REQUIRED)
find_file(PANIPURI_FILE_PACKAGER file_packager.py PATHS /usr/share/emscripten/tools "${EMSCRIPTEN_ROOT_PATH}/tools"
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(PANIPURI_WEB_PACKAGES ${PANIPURI_WEB_OUT}/panipuri-loading.data ${PANIPURI_WEB_OUT}/panipuri-loading.js
    ${PANIPURI_WEB_OUT}/panipuri-game.data ${PANIPURI_WEB_OUT}/panipuri-game.js)
add_custom_command(
  OUTPUT ${PANIPURI_WEB_PACKAGES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PANIPURI_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -DPACK=${PANIPURI_WEB_ASSETS} -DLIST=${CMAKE_SOURCE_DIR}/web/loading_pack.txt
          -DWORK=${CMAKE_BINARY_DIR}/packages -DOUT=${PANIPURI_WEB_OUT} -DPACKAGER=${PANIPURI_FILE_PACKAGER}
          -DPYTHON=${PANIPURI_PYTHON} -P ${CMAKE_SOURCE_DIR}/cmake/web_split_pack.cmake
  DEPENDS ${PANIPURI_WEB_PACK_STAMP} ${CMAKE_SOURCE_DIR}/web/loading_pack.txt
          ${CMAKE_SOURCE_DIR}/cmake/web_split_pack.cmake
  COMMENT "Packing the assets for the page: the Loading screen's, then the rest"
  VERBATIM)
add_custom_target(panipuri_web_packages DEPENDS ${PANIPURI_WEB_PACKAGES})
add_dependencies(panipuri_web_packages panipuri_web_pack)

# The page's icons, drawn by the native picture tool from the game's own drawing.
set(PANIPURI_WEB_ICONS "${CMAKE_BINARY_DIR}/icons")
add_custom_command(
  OUTPUT ${PANIPURI_WEB_ICONS}/favicon.png ${PANIPURI_WEB_ICONS}/icon-192.png ${PANIPURI_WEB_ICONS}/icon-512.png
  COMMAND ${PANIPURI_NATIVE_BUILD}/tools/make_assets ${CMAKE_SOURCE_DIR}/web/icons.manifest
          ${CMAKE_SOURCE_DIR}/assets/drawings ${PANIPURI_WEB_ICONS}
  DEPENDS ${PANIPURI_WEB_ASSETS_STAMP} ${CMAKE_SOURCE_DIR}/web/icons.manifest ${CMAKE_SOURCE_DIR}/assets/drawings/puri.svg
  COMMENT "Drawing the page's icons"
  VERBATIM)
add_custom_target(panipuri_web_icons DEPENDS ${PANIPURI_WEB_ICONS}/icon-512.png)
add_dependencies(panipuri_web_icons panipuri_native_assets)

# --- the page ---------------------------------------------------------------------------------------------
add_executable(panipuri web/main.cpp desktop/autoplay.cpp desktop/script.cpp desktop/options.cpp desktop/trace.cpp
               desktop/recorder.cpp)
target_compile_definitions(panipuri PRIVATE PANIPURI_VERSION="${PROJECT_VERSION}")
target_link_libraries(panipuri PRIVATE panipuri_game panipuri_engine)
set_target_properties(panipuri PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PANIPURI_WEB_OUT}" SUFFIX ".js")
set(PANIPURI_WEB_EXPORTS
    _main _malloc _free _panipuri_web_pointer _panipuri_web_key _panipuri_web_advance _panipuri_web_scene
    _panipuri_web_time _panipuri_web_frames _panipuri_web_store _panipuri_web_http_done
    _panipuri_web_visibility _panipuri_web_ended _panipuri_web_quit _panipuri_web_trace _panipuri_web_script _panipuri_web_renderer
    _panipuri_web_frame_cost _panipuri_web_pack_in)
list(JOIN PANIPURI_WEB_EXPORTS "," PANIPURI_WEB_EXPORT_LIST)
target_link_options(panipuri PRIVATE
  # The asset pack comes in two file packages of its own (above), loaded by the page.
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=${PANIPURI_WEB_EXPORT_LIST}"
  "-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8,FS_createPath,FS_createDataFile,addRunDependency,removeRunDependency"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB -sENVIRONMENT=web
  -sINVOKE_RUN=1 -sEXIT_RUNTIME=0
  # WebGL 2 where the browser has it, WebGL 1 otherwise (web/main.cpp falls back to a 2D canvas).
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2)

# The page as it is served: every file but the page itself, its worker and the probe carries a hash of its
# content in its name, and the worker lists them (cmake/web_release.cmake). Run at every build (it only
# hashes and copies what changed).
add_custom_target(panipuri_web_page ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${PANIPURI_WEB_OUT} -DICONS=${PANIPURI_WEB_ICONS}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_release.cmake
  COMMENT "Naming the page's files by their content"
  VERBATIM)
add_dependencies(panipuri_web_page panipuri panipuri_web_icons panipuri_web_packages)
