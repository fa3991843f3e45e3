#!/usr/bin/env bash
# Builds the libraries the Windows builds need and Debian has no mingw-w64 build of:
# GoogleTest from /usr/src/googletest, FreeType, libpng and libjpeg-turbo from Debian's source
# packages (zlib is Debian's libz-mingw-w64-dev). windows-deps.sh [TRIPLE...]
#
# Each library is built once per target into build/windows-deps/TRIPLE (static libraries, a
# prefix that the toolchain files search); a rerun finds the stamps and does nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/build/windows-deps"
triples=("$@")
((${#triples[@]} > 0)) || triples=(i686-w64-mingw32 x86_64-w64-mingw32)

source_packages=(freetype libpng1.6 libjpeg-turbo)

# Debian's source packages, fetched through a source list of our own so that the machine's
# apt configuration is left as it is.
fetch_sources() {
    local apt="$deps/apt" sources="$deps/src"
    [[ -f "$sources/.fetched" ]] && return
    mkdir -p "$apt/lists/partial" "$apt/cache" "$sources"
    local suite
    suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    echo "deb-src http://deb.debian.org/debian $suite main" >"$apt/sources.list"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
        -o APT::Sandbox::User=root)
    apt-get "${options[@]}" -q update >/dev/null
    (cd "$sources" && apt-get "${options[@]}" -q source "${source_packages[@]}" >/dev/null)
    touch "$sources/.fetched"
}

source_dir() {
    find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

# build_library TRIPLE NAME SOURCE [CMAKE OPTIONS...]
build_library() {
    local triple="$1" name="$2" source="$3"
    shift 3
    local prefix="$deps/$triple" work="$deps/$triple/build/$name"
    [[ -f "$prefix/.$name-built" ]] && return
    echo "building $name for $triple"
    rm -rf "$work"
    cmake -S "$source" -B "$work" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$work.log" 2>&1 ||
        { cat "$work.log"; return 1; }
    cmake --build "$work" --target install >>"$work.log" 2>&1 || { cat "$work.log"; return 1; }
    touch "$prefix/.$name-built"
}

# nlohmann/json is made of headers alone: Debian's copy serves every target.
install_json() {
    local prefix="$deps/$1"
    [[ -f "$prefix/.json-installed" ]] && return
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
    touch "$prefix/.json-installed"
}

fetch_sources
for triple in "${triples[@]}"; do
    mkdir -p "$deps/$triple/build"
    install_json "$triple"
    build_library "$triple" googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    build_library "$triple" freetype "$(source_dir freetype)" -DFT_DISABLE_ZLIB=ON \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
    build_library "$triple" libpng "$(source_dir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
        -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    build_library "$triple" libjpeg-turbo "$(source_dir libjpeg-turbo)" -DENABLE_SHARED=OFF \
        -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
done
