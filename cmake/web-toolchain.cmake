# The browser build: Debian's emscripten toolchain, with the libraries that scripts/web/build-deps.sh
# built from Debian's sources (ZIYOU_WEB_DEPS, default build-web-deps/prefix).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT ZIYOU_WEB_DEPS)
  get_filename_component(ZIYOU_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-web-deps/prefix" ABSOLUTE)
endif()
set(ZIYOU_WEB_DEPS "${ZIYOU_WEB_DEPS}" CACHE PATH "Prefix of the browser build's libraries")
list(APPEND CMAKE_FIND_ROOT_PATH "${ZIYOU_WEB_DEPS}")
