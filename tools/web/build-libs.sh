#!/usr/bin/env bash
# Builds the libraries the game links for WebAssembly from Debian's source packages, into
# $SUGARFALL_WEB_PREFIX (see env.sh). Everything is compiled with -pthread: the web build
# runs the game's worker threads as the desktop does. Emscripten's own SDL ports are not
# used: they download their sources and lack the SVG loader and script-aware shaping.
#
# A finished prefix holds a .done stamp and is reused; this file is part of the recipe's
# hash, so any change here builds a fresh prefix. Runs sharing the cache build a prefix once
# between them, each in a work folder of its own (tools/web/libs_cache.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/libs_cache.sh"

prefix=$SUGARFALL_WEB_PREFIX
sugarfall_web_begin_build "$SUGARFALL_WEB_CACHE" "$prefix" || exit 0
jobs=${SUGARFALL_JOBS:-4}
((jobs > 4)) && jobs=4  # the machines are shared and have no swap

sugarfall_web_emcache
src="$SUGARFALL_WEB_CACHE/src"  # downloaded source packages, kept across recipes
mkdir -p "$src" "$prefix"/{include,lib}

# Source packages, fetched through apt with a private sources list made from the machine's
# own (the same mirrors, deb-src instead of deb), so the machine's apt setup is untouched.
packages=(zlib libpng1.6 expat freetype harfbuzz fontconfig libsdl2 libsdl2-image
    libsdl2-ttf libsdl2-mixer box2d icu)
apt_dir="$SUGARFALL_WEB_CACHE/apt"
fetch_sources() {
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    if [[ -f /etc/apt/sources.list ]]; then
        grep -v security /etc/apt/sources.list | sed -n 's/^deb \(.*\)$/deb-src \1/p' >>"$apt_dir/sources.list"
    fi
    rm -f "$apt_dir/parts/"*
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        # Sources come from the main archive only (the security archive's are not reached
        # here); its versions are the ones Debian's own -dev packages were built from.
        awk -v RS= -v ORS='\n\n' '!/security/' "$f" |
            sed 's/^Types: deb$/Types: deb-src/' >"$apt_dir/parts/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] || continue
        grep -v security "$f" | sed -n 's/^deb \(.*\)$/deb-src \1/p' >"$apt_dir/parts/$(basename "$f")"
    done
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
    echo "web: reading the source package lists" >&2
    apt-get "${apt_opts[@]}" update -qq
    local p
    for p in "${packages[@]}"; do
        if ! compgen -G "$src/$p-src/*/" >/dev/null; then
            echo "web: fetching the source of $p" >&2
            rm -rf "$src/$p-src"
            mkdir -p "$src/$p-src"
            (cd "$src/$p-src" && apt-get "${apt_opts[@]}" source -qq "$p" >/dev/null)
        fi
    done
}
fetch_sources

# A fresh copy of a package's unpacked tree in the work folder; prints its path.
unpack() {
    local dir
    dir=$(find "$src/$1-src" -mindepth 1 -maxdepth 1 -type d | head -1)
    cp -a "$dir" "$work/$1"
    echo "$work/$1"
}

export CFLAGS="-O2 -pthread"
export CXXFLAGS="-O2 -pthread"
export LDFLAGS="-pthread"
cmake_lib() {
    local dir=$1
    shift
    emcmake cmake -S "$dir" -B "$dir/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$dir/_configure.log" 2>&1 ||
        { tail -40 "$dir/_configure.log"; return 1; }
    cmake --build "$dir/_build" -j "$jobs" >"$dir/_build.log" 2>&1 ||
        { tail -40 "$dir/_build.log"; return 1; }
    cmake --install "$dir/_build" >/dev/null
}

step() { echo "web: building $1" >&2; }

# zlib: its Debian tree lacks the win32/ folder its CMake file wants; the C files are few.
step zlib
d=$(unpack zlib)
(
    cd "$d"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
        inflate inftrees trees uncompr zutil; do
        emcc $CFLAGS -DHAVE_UNISTD_H -c "$c.c" -o "$c.o"
    done
    emar rcs "$prefix/lib/libz.a" ./*.o
    cp zlib.h zconf.h "$prefix/include/"
)
zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

step libpng
d=$(unpack libpng1.6)
cmake_lib "$d" "${zlib_args[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF

step expat
d=$(unpack expat)
[[ -f $d/CMakeLists.txt ]] || d=$d/expat
# Debian's security fixes test "#if XML_DTD == 1", which the CMake header leaves empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/; s/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' \
    "$d/expat_config.h.cmake"
cmake_lib "$d" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_FUZZERS=OFF

step freetype
d=$(unpack freetype)
cmake_lib "$d" "${zlib_args[@]}" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

step harfbuzz
d=$(unpack harfbuzz)
cmake_lib "$d" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF

# fontconfig: autotools; FreeType and expat are handed over directly, not through
# pkg-config. Only the library is built: its tools cannot run here.
step fontconfig
d=$(unpack fontconfig)
(
    cd "$d"
    emconfigure ./configure --host=i686-pc-linux-gnu --build=x86_64-pc-linux-gnu \
        --prefix="$prefix" --disable-shared --enable-static --disable-docs --disable-nls \
        --disable-cache-build --sysconfdir=/etc --localstatedir=/var \
        --with-default-fonts=/fonts --with-cache-dir=/tmp/fontconfig \
        FREETYPE_CFLAGS="-I$prefix/include/freetype2" \
        FREETYPE_LIBS="-L$prefix/lib -lfreetype -lz" \
        EXPAT_CFLAGS="-I$prefix/include" EXPAT_LIBS="-L$prefix/lib -lexpat" \
        >_configure.log 2>&1 || { tail -40 _configure.log; exit 1; }
    emmake make -j "$jobs" -C src >_build.log 2>&1 || { tail -40 _build.log; exit 1; }
    cp src/.libs/libfontconfig.a "$prefix/lib/"
    mkdir -p "$prefix/include/fontconfig"
    cp fontconfig/fontconfig.h fontconfig/fcfreetype.h fontconfig/fcprivate.h \
        "$prefix/include/fontconfig/"
)

step SDL2
d=$(unpack libsdl2)
cmake_lib "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=ON \
    -DSDL_PTHREADS=ON

step SDL2_image
d=$(unpack libsdl2-image)
cmake_lib "$d" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON \
    -DSDL2IMAGE_PNG_SAVE=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF \
    -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF "${zlib_args[@]}"

step SDL2_ttf
d=$(unpack libsdl2-ttf)
cmake_lib "$d" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON \
    "${zlib_args[@]}"

# The game synthesises its sounds: the mixer needs no decoders beyond WAV.
step SDL2_mixer
d=$(unpack libsdl2-mixer)
cmake_lib "$d" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF

step box2d
d=$(unpack box2d)
cmake_lib "$d" -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_DOCS=OFF

# ICU: only its common library (the break iterators) is built, file by file, which needs no
# build of ICU's tools for this machine. Its 30 MB of data is cut with Debian's icupkg to
# what the game breaks text with (the character and line rules, the Chinese and Japanese
# line variants, the Thai dictionary, the NFKC table the dictionaries read their text
# through) and compiled in by genccode as libicudata.a, where ICU looks for its data. The
# Chinese and Japanese dictionary that only Japanese phrase breaking uses (2 MB of the
# 2.2) goes into a package of its own, share/icu/cjdict.dat, which the page fetches when a
# Japanese text first needs it (TextBoundaries::AddData).
step ICU
d=$(unpack icu)
(
    cd "$d/source/common"
    find . -maxdepth 1 -name '*.cpp' -printf '%f\n' | sort >_sources.txt
    xargs -P "$jobs" -I{} em++ $CXXFLAGS -std=c++17 -DU_COMMON_IMPLEMENTATION \
        -DU_STATIC_IMPLEMENTATION -DU_CHARSET_IS_UTF8=1 -DU_USING_ICU_NAMESPACE=0 \
        -I. -c {} -o {}.o <_sources.txt >_build.log 2>&1 ||
        { tail -40 _build.log; exit 1; }
    rm -f "$prefix/lib/libicuuc.a"
    emar rcs "$prefix/lib/libicuuc.a" ./*.cpp.o
    mkdir -p "$prefix/include/unicode"
    cp unicode/*.h "$prefix/include/unicode/"

    cd "$d/source/data"
    mkdir -p _items _cut
    data=$(basename in/icudt*l.dat .dat)  # icudt72l: ICU 72's data, little-endian
    icupkg -x '*' -d _items "in/$data.dat" >/dev/null
    {
        (cd _items && find brkitr -name '*.res' | sort)
        printf '%s\n' brkitr/char.brk brkitr/line.brk brkitr/line_cj.brk \
            brkitr/line_phrase_cj.brk brkitr/thaidict.dict nfkc.nrm
    } >_keep.txt
    # The bundles name rules the game never opens (word, sentence, loose lines...).
    icupkg --ignore-deps -s _items -a _keep.txt new "_cut/$data.dat" >/dev/null
    echo "web: ICU data cut to $(($(stat -c %s "_cut/$data.dat") / 1024)) KiB" >&2
    # The package keeps ICU's name (icudt72l), so its items are found under the same names.
    mkdir -p _cj "$prefix/share/icu"
    echo brkitr/cjdict.dict >_keep_cj.txt
    icupkg --ignore-deps -s _items -a _keep_cj.txt new "_cj/$data.dat" >/dev/null
    cp "_cj/$data.dat" "$prefix/share/icu/cjdict.dat"
    # genccode names the array after the file; ICU looks for icudt72_dat, without the
    # endianness letter.
    entry=${data%l}
    cp "_cut/$data.dat" "_cut/$entry.dat"
    genccode -d _cut "_cut/$entry.dat" >/dev/null
    emcc $CFLAGS -I../common -c "_cut/${entry}_dat.c" -o _cut/icudata.o
    rm -f "$prefix/lib/libicudata.a"
    emar rcs "$prefix/lib/libicudata.a" _cut/icudata.o
)

# Header-only libraries come from the machine's own Debian packages.
cp -r /usr/include/nlohmann /usr/include/tweeny "$prefix/include/"

sugarfall_web_finish_build "$prefix"
