#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's source packages, as static emscripten
# libraries, into a cache folder (default build-web-deps/). Each library is built once: a stamp file
# marks it done, so a second run only checks the stamps.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
D=$(realpath -m "${1:-$root/build-web-deps}")
JOBS=${DEPS_JOBS:-6}
P=$D/prefix
mkdir -p "$D/src" "$D/build" "$D/stamps" "$P/lib" "$P/include"
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
export EM_PKG_CONFIG_PATH=$P/lib/pkgconfig PKG_CONFIG_PATH=$P/lib/pkgconfig PKG_CONFIG_LIBDIR=$P/lib/pkgconfig
CFLAGS_DEPS="-O2"

log() { echo "[web deps $(date +%T)] $*"; }

# Unpacks a Debian source package into src/ once; prints its folder. The newest version whose files
# the mirror still has is taken (the security suite can name one that is gone).
fetch() {
  local pkg=$1 dir
  dir=$(find "$D/src" -maxdepth 1 -type d -name "$2" | head -1)
  if [ -z "$dir" ]; then
    (cd "$D/src" && for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -rV | uniq); do
        apt-get source -q "$pkg=$v" >/dev/null 2>&1 && break
      done)
    dir=$(find "$D/src" -maxdepth 1 -type d -name "$2" | head -1)
    [ -n "$dir" ] || { echo "cannot get the source package $pkg" >&2; exit 1; }
  fi
  echo "$dir"
}

done_() { [ -f "$D/stamps/$1" ]; }
mark() { touch "$D/stamps/$1"; log "$1 built"; }

cm() {  # cm NAME SRC [cmake options...]
  local name=$1 src=$2; shift 2
  rm -rf "$D/build/$name"
  emcmake cmake -S "$src" -B "$D/build/$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" \
    -DCMAKE_PREFIX_PATH="$P" -DCMAKE_FIND_ROOT_PATH="$P" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$CFLAGS_DEPS" -DCMAKE_CXX_FLAGS="$CFLAGS_DEPS ${CXXFLAGS_EXTRA:-}" "$@" >"$D/build/$name.log" 2>&1
  cmake --build "$D/build/$name" -j "$JOBS" >>"$D/build/$name.log" 2>&1
  cmake --install "$D/build/$name" >>"$D/build/$name.log" 2>&1
}

# Autotools trees are copied with -a: fresh timestamps would make automake regenerate them.
ac() {  # ac NAME SRC [configure options...]
  local name=$1 src=$2; shift 2
  rm -rf "$D/build/$name"; cp -a "$src" "$D/build/$name"
  (cd "$D/build/$name" && CFLAGS="$CFLAGS_DEPS" emconfigure ./configure --prefix="$P" "$@" &&
     emmake make -j "$JOBS" && emmake make install) >"$D/build/$name.log" 2>&1
}

build_sdl2() {
  [ -n "${DEPS_NO_SDL:-}" ] && return; done_ sdl2 && return; local s; s=$(fetch libsdl2 'libsdl2-2*')
  log "SDL2 (its configure takes minutes)"
  cm sdl2 "$s" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF
  mark sdl2
}
build_zlib() {
  done_ zlib && return; local s; s=$(fetch zlib 'zlib-1*')
  log zlib; ac zlib "$s" --static; mark zlib
}
build_png() {
  done_ png && return; build_zlib; local s; s=$(fetch libpng1.6 'libpng1.6-1*')
  log libpng
  cm png "$s" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
     -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_INCLUDE_DIR="$P/include" -DZLIB_LIBRARY="$P/lib/libz.a" -DM_LIBRARY=
  mark png
}
build_freetype() {
  done_ freetype && return; build_zlib; local s; s=$(fetch freetype 'freetype-2*')
  log freetype
  # The bundled zlib would clash with ours at link time.
  cm freetype "$s" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON \
     -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$P/include" -DZLIB_LIBRARY="$P/lib/libz.a"
  mark freetype
}
build_ttf() {
  done_ ttf && return; build_sdl2; build_freetype; local s; s=$(fetch libsdl2-ttf 'libsdl2-ttf-2*')
  log SDL2_ttf
  cm ttf "$s" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON \
     -DFREETYPE_INCLUDE_DIRS="$P/include/freetype2" -DFREETYPE_LIBRARY="$P/lib/libfreetype.a"
  mark ttf
}
build_image() {
  done_ image && return; build_sdl2; build_png; local s; s=$(fetch libsdl2-image 'libsdl2-image-2*')
  log SDL2_image
  cm image "$s" -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
     -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
     -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_INSTALL=ON \
     -DPNG_PNG_INCLUDE_DIR="$P/include" -DPNG_LIBRARY="$P/lib/libpng16.a" \
     -DZLIB_INCLUDE_DIR="$P/include" -DZLIB_LIBRARY="$P/lib/libz.a"
  mark image
}
build_ogg() {
  done_ ogg && return; local s; s=$(fetch libogg 'libogg-1*')
  log libogg; ac ogg "$s" --disable-shared --enable-static; mark ogg
}
build_vorbis() {
  done_ vorbis && return; build_ogg; local s; s=$(fetch libvorbis 'libvorbis-1*')
  log libvorbis
  ac vorbis "$s" --disable-shared --enable-static --disable-oggtest \
     --disable-docs --disable-examples --with-ogg="$P"
  mark vorbis
}
build_mixer() {
  done_ mixer && return; build_sdl2; build_vorbis; local s; s=$(fetch libsdl2-mixer 'libsdl2-mixer-2*')
  log SDL2_mixer
  cm mixer "$s" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_INSTALL=ON \
     -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_VORBIS_VORBISFILE_SHARED=OFF \
     -Dvorbisfile_INCLUDE_PATH="$P/include" -Dvorbisfile_LIBRARY="$P/lib/libvorbisfile.a" \
     -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
     -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
  mark mixer
}
build_sqlite() {
  done_ sqlite && return; local s; s=$(fetch sqlite3 'sqlite3-3*')
  log SQLite
  # The amalgamation is made natively (tclsh), then compiled for the browser: one thread, no extensions.
  local b=$D/build/sqlite; rm -rf "$b"; mkdir -p "$b"
  (cd "$b" && "$s/configure" --disable-tcl >"$b.log" 2>&1 && make sqlite3.c >>"$b.log" 2>&1)
  emcc $CFLAGS_DEPS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$P/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$P/include/"
  mark sqlite
}
build_yaml() {
  done_ yaml && return; local s; s=$(fetch yaml-cpp 'yaml-cpp-0*')
  log yaml-cpp
  CXXFLAGS_EXTRA=-fexceptions cm yaml "$s" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
     -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_BUILD_SHARED_LIBS=OFF
  mark yaml
}
build_pugixml() {
  done_ pugixml && return; local s; s=$(fetch pugixml 'pugixml-1*')
  log pugixml; cm pugixml "$s" -DPUGIXML_BUILD_TESTS=OFF; mark pugixml
}
build_unibreak() {
  done_ unibreak && return; local s; s=$(fetch libunibreak 'libunibreak-1*')
  log libunibreak; ac unibreak "$s" --disable-shared --enable-static; mark unibreak
}

start=$(date +%s)
# SDL first, in the background: its configure is the longest step and needs nothing else.
build_sdl2 & sdl=$!
build_zlib; build_png; build_freetype; build_ogg; build_vorbis; build_sqlite; build_yaml; build_pugixml; build_unibreak
wait $sdl || { echo "SDL2 failed: see $D/build/sdl2.log" >&2; exit 1; }
[ -n "${DEPS_NO_SDL:-}" ] && exit 0
build_ttf; build_image; build_mixer
log "all libraries in $P ($(( $(date +%s) - start )) s)"
