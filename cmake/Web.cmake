# The browser build: the game's own sources as on the desktop, the SDL backends that the desktop
# runs too (platform/backends/sdl), and platform/backends/web for what a browser does differently
# (fonts, preferences on IDBFS, downloads, speech, links, sharing). Static libraries come from ZIYOU_WEB_DEPS, one font subset and
# the content from build-web/stage (scripts/web/stage.py).
set(DEPS "${ZIYOU_WEB_DEPS}")
set(STAGE "${CMAKE_BINARY_DIR}/stage")
# libc++ 13 has coroutines only in std::experimental (platform/core/Coroutine.h), which Clang 14 warns about.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
include_directories(SYSTEM "${DEPS}/include" "${DEPS}/include/SDL2")

file(GLOB_RECURSE WEB_PLATFORM CONFIGURE_DEPENDS
     platform/core/*.cpp platform/time/*.cpp platform/ui/*.cpp platform/media/*.cpp
     platform/services/*.cpp platform/backends/sqlite/*.cpp platform/backends/xml/*.cpp
     platform/backends/scene/*.cpp platform/reading/*.cpp)
file(GLOB_RECURSE WEB_SDL CONFIGURE_DEPENDS platform/backends/sdl/*.cpp)
file(GLOB WEB_BACKEND CONFIGURE_DEPENDS platform/backends/web/*.cpp)
file(GLOB_RECURSE WEB_GAME CONFIGURE_DEPENDS shell/*.cpp matching/*.cpp scramble/*.cpp quiz/*.cpp)
set(WEB_APP app/Options.cpp app/Script.cpp app/BankUrl.cpp app/web/WebMain.cpp)

add_executable(ziyou ${WEB_PLATFORM} ${WEB_SDL} ${WEB_BACKEND} ${WEB_GAME} ${WEB_APP})
target_include_directories(ziyou PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(ziyou PRIVATE ZIYOU_CONTENT_DIR="/content")
set(WEB_LIBS SDL2_ttf SDL2_image SDL2_mixer SDL2 freetype png16 z vorbisfile vorbis ogg sqlite3 yaml-cpp pugixml)
list(TRANSFORM WEB_LIBS PREPEND "${DEPS}/lib/lib")
list(TRANSFORM WEB_LIBS APPEND .a)
target_link_libraries(ziyou PRIVATE ${WEB_LIBS})
set_target_properties(ziyou PROPERTIES OUTPUT_NAME index SUFFIX .html
                      LINK_DEPENDS "${STAGE}/stamp;${CMAKE_SOURCE_DIR}/web/shell.html;${CMAKE_SOURCE_DIR}/web/pre.js")
target_link_options(ziyou PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFETCH=1 -sEXIT_RUNTIME=0 -lidbfs.js -sMINIFY_HTML=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_ziyou_script,_ziyou_frame_stats,_ziyou_speech_samples,_ziyou_font_arrived,_ziyou_say
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString,stringToNewUTF8,HEAP16
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html" "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${STAGE}/content@/content" "SHELL:--preload-file ${STAGE}/fonts@/fonts")
