# Lays out the page as it is served, in OUT (cmake -P, after the program is linked): the program's js, wasm
# and the asset pack's two packages, the page's script and words, its icons and its manifest each under a name that carries a
# hash of its content ("panipuri.3f2a9c81d0e4.wasm"), so that a browser never mixes the files of two
# versions; index.html and the service worker (sw.js) name them. The page and the worker keep their names:
# they are what a browser asks for first, and the worker's bytes change with every version.
#   -DSOURCE=<source tree> -DOUT=<page folder> -DICONS=<folder of the drawn icons>

cmake_policy(SET CMP0057 NEW)
set(published "")

# Copies FILE into OUT as BASE.<hash>.EXT and sets VAR to that name.
function(publish file base ext var)
  file(SHA256 "${file}" hash)
  string(SUBSTRING "${hash}" 0 12 hash)
  set(name "${base}.${hash}.${ext}")
  if(NOT EXISTS "${OUT}/${name}")
    file(COPY_FILE "${file}" "${OUT}/${name}")
  endif()
  set(${var} "${name}" PARENT_SCOPE)
  set(published ${published} "${name}" PARENT_SCOPE)
endfunction()

publish("${OUT}/panipuri.js" panipuri js GAME_JS)
publish("${OUT}/panipuri.wasm" panipuri wasm GAME_WASM)
publish("${OUT}/panipuri-loading.js" panipuri-loading js LOADING_JS)
publish("${OUT}/panipuri-loading.data" panipuri-loading data LOADING_DATA)
publish("${OUT}/panipuri-game.js" panipuri-game js PACK_JS)
publish("${OUT}/panipuri-game.data" panipuri-game data PACK_DATA)
publish("${SOURCE}/web/page.js" page js PAGE_JS)
publish("${SOURCE}/web/words.js" words js WORDS_JS)
publish("${ICONS}/favicon.png" favicon png FAVICON)
publish("${ICONS}/icon-192.png" icon-192 png ICON_192)
publish("${ICONS}/icon-512.png" icon-512 png ICON_512)

# The manifest names the icons, and the page names the manifest.
configure_file("${SOURCE}/web/manifest.webmanifest" "${OUT}/manifest.webmanifest.in" @ONLY)
publish("${OUT}/manifest.webmanifest.in" manifest webmanifest MANIFEST)
file(REMOVE "${OUT}/manifest.webmanifest.in")

# What the worker keeps for the page offline: the page and every file above. Its version is their hash.
string(JOIN "" all ${published})
string(SHA256 VERSION "${all}")
string(SUBSTRING "${VERSION}" 0 12 VERSION)
set(FILES "")
foreach(name ${published})
  string(APPEND FILES "  './${name}',\n")
endforeach()
configure_file("${SOURCE}/web/index.html" "${OUT}/index.html" @ONLY)
configure_file("${SOURCE}/web/sw.js" "${OUT}/sw.js" @ONLY)
configure_file("${SOURCE}/web/probe.txt" "${OUT}/probe.txt" COPYONLY)

# The files of earlier builds go (the unhashed ones are the linker's and the packager's and stay; the
# page's script and the pack in one went out unhashed before).
file(REMOVE "${OUT}/page.js" "${OUT}/panipuri.data")
file(GLOB hashed RELATIVE "${OUT}" "${OUT}/*.????????????.*")
foreach(name ${hashed})
  if(NOT name IN_LIST published)
    file(REMOVE "${OUT}/${name}")
  endif()
endforeach()
