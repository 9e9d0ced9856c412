#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test quilmo: the apt packages,
# a static SDL3 and Dear ImGui's sources (cached outside the checkout). It does not build quilmo.
# Usage: scripts/deps.sh OUT.cmake, then configure with `cmake -C OUT.cmake ...`.
set -Eeuo pipefail

readonly SDL_PKG=libsdl3 SDL_VERSION=3.2.10+ds-1
readonly IMGUI_PKG=imgui IMGUI_VERSION=1.92.2b+ds-1
# Debian 12 lacks both; their source packages come from these newer suites (source only:
# nothing is ever installed from them).
readonly SOURCE_SUITES=(trixie testing unstable)
readonly DEFAULT_KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

readonly APT_PACKAGES=(
  build-essential cmake ninja-build pkgconf dpkg-dev xz-utils
  # SDL3's build: X11, Wayland, GL/EGL/GLES headers, audio, D-Bus, udev.
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxss-dev
  libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols libegl-dev libgl-dev libgles-dev
  libasound2-dev libpulse-dev libpipewire-0.3-dev libdbus-1-dev libudev-dev
  # The project: tests, benchmarks, PNG, zlib's CRC-32 for the self-test's zips, shader compiler
  # and validator.
  libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev glslang-tools spirv-tools
  # Tests: a headless X server and software Vulkan; SDL 3.2.10 crashes in SDL_Init without libXi;
  # the locales, for a test locale with a decimal comma.
  xvfb xauth libvulkan1 mesa-vulkan-drivers libxi6 locales
  # The launcher's web requests run curl; their tests serve HTTPS on 127.0.0.1 with python3
  # and a certificate authority that openssl makes for each run.
  curl python3 openssl
  # The launcher's self-update tests: bsdtar and zip make and unpack release zips as a user's
  # tools would (without them the launcher's stand-in tar serves).
  libarchive-tools zip
  # The fuzz targets and the sanitizer build: clang with its libFuzzer and sanitizer runtimes,
  # and lld, which links the instrumented programs several times faster than ld.
  clang libclang-rt-dev lld
  # The coverage listing (scripts/coverage.sh): llvm-profdata merges the programs' profiles,
  # llvm-cov reads them.
  llvm
  # The compiled-code tests: the MIPS cross compiler and binutils build their console images
  # (tests/compiled/).
  gcc-mipsel-linux-gnu binutils-mipsel-linux-gnu
)
# The JSON tests read numbers under it: they must not follow the user's decimal comma.
readonly TEST_LOCALE=de_DE.UTF-8

# quilmo links non-PIE with frame pointers and no CET marking, and so does the SDL it links.
readonly SDL_CFLAGS="-fno-pie -fno-omit-frame-pointer -fcf-protection=none"
# Every backend is named explicitly: SDL quietly drops one whose headers are missing, and the
# check after configuring turns that into an error. Vulkan headers are bundled with SDL.
readonly SDL_CMAKE_ARGS=(
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  # Non-PIE objects only link into non-PIE programs: without this SDL's feature probes fail
  # and drop X11 and ALSA without a word.
  -DCMAKE_EXE_LINKER_FLAGS=-no-pie
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
  -DSDL_DEPS_SHARED=ON -DSDL_CCACHE=OFF -DSDL_RPATH=OFF
  -DSDL_VIDEO=ON -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_LIBDECOR=OFF -DSDL_OFFSCREEN=ON
  -DSDL_DUMMYVIDEO=ON -DSDL_KMSDRM=OFF -DSDL_VULKAN=ON -DSDL_GPU=ON -DSDL_RENDER=ON
  -DSDL_AUDIO=ON -DSDL_ALSA=ON -DSDL_PULSEAUDIO=ON -DSDL_PIPEWIRE=ON -DSDL_DUMMYAUDIO=ON
  -DSDL_DISKAUDIO=ON -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_OSS=OFF
  -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON -DSDL_HIDAPI_JOYSTICK=ON -DSDL_HIDAPI_LIBUSB=OFF
  -DSDL_VIRTUAL_JOYSTICK=ON -DSDL_DIALOG=ON -DSDL_DBUS=ON -DSDL_LIBUDEV=ON
  -DSDL_IBUS=OFF -DSDL_LIBURING=OFF
)
readonly SDL_REQUIRED_FEATURES=(
  SDL_VIDEO_DRIVER_X11 SDL_VIDEO_DRIVER_X11_XINPUT2 SDL_VIDEO_DRIVER_WAYLAND
  SDL_VIDEO_DRIVER_OFFSCREEN SDL_VIDEO_DRIVER_DUMMY SDL_VIDEO_VULKAN SDL_GPU_VULKAN
  SDL_AUDIO_DRIVER_ALSA SDL_AUDIO_DRIVER_PULSEAUDIO SDL_AUDIO_DRIVER_PIPEWIRE
  SDL_AUDIO_DRIVER_DUMMY SDL_AUDIO_DRIVER_DISK SDL_JOYSTICK_HIDAPI SDL_JOYSTICK_VIRTUAL
  HAVE_DBUS_DBUS_H HAVE_LIBUDEV_H
)

export DEBIAN_FRONTEND=noninteractive

step="starting"
repo=""
work=""

say() { printf 'deps: %s\n' "$*"; }
die() { printf 'deps: error: %s (step: %s)\n' "$*" "$step" >&2; exit 1; }

# Subshells inherit the trap; only the top level reports, once.
on_error() {
  local status=$1
  if [[ $BASH_SUBSHELL -eq 0 ]]; then
    printf 'deps: error: step "%s" failed (status %d)\n' "$step" "$status" >&2
  fi
}
trap 'on_error $?' ERR
trap '[[ -z $work ]] || rm -rf -- "$work"' EXIT

# Runs a noisy command with its output in LOG; on failure shows the end of the log.
run_logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    return 1
  fi
}

as_root() {
  if [[ $EUID -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "not root and no sudo: cannot run $*"
  fi
}

ensure_apt_packages() {
  step="checking apt packages"
  local -A installed=()
  local status name
  while read -r status name; do
    # The second letter is the state: installed, whether held or not.
    if [[ ${status:1:1} == i ]]; then installed[${name%%:*}]=1; fi
  done < <(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' "${APT_PACKAGES[@]}" 2>/dev/null || true)
  local missing=() p
  for p in "${APT_PACKAGES[@]}"; do
    [[ -n ${installed[$p]:-} ]] || missing+=("$p")
  done
  if [[ ${#missing[@]} -eq 0 ]]; then
    say "apt packages: all ${#APT_PACKAGES[@]} installed"
    return
  fi
  step="apt-get update"
  say "apt packages: installing ${#missing[@]}: ${missing[*]}"
  run_logged "$work/apt-update.log" as_root apt-get update
  step="apt-get install"
  run_logged "$work/apt-install.log" as_root apt-get install -y -o DPkg::Lock::Timeout=600 \
    "${missing[@]}"
}

ensure_test_locale() {
  step="checking the locale $TEST_LOCALE"
  local installed
  installed=$(locale -a 2>/dev/null || true)
  # locale -a lists it as de_DE.utf8.
  if grep -qix "${TEST_LOCALE%%.*}\.utf-\?8" <<<"$installed"; then
    say "locale $TEST_LOCALE: installed"
    return
  fi
  step="generating the locale $TEST_LOCALE"
  say "locale $TEST_LOCALE: generating"
  run_logged "$work/localedef.log" as_root localedef -i "${TEST_LOCALE%%.*}" -f UTF-8 "$TEST_LOCALE"
}

# The keyring named by the apt sources entry FILE:N (a deb822 stanza number or a one-line
# sources.list line number), when it names a keyring file.
keyring_of_entry() {
  local file=${1%:*} n=${1##*:} value=""
  if [[ $file == *.sources ]]; then
    value=$(awk -v want="$n" '
      /^[[:space:]]*$/ { if (open) { done_count++; open = 0 } next }
      /^#/ { next }
      { open = 1
        if (done_count + 1 == want && tolower($0) ~ /^signed-by:/) {
          sub(/^[^:]*:[[:space:]]*/, ""); print; exit } }' "$file")
  elif [[ -f $file ]]; then
    value=$(sed -n "${n}p" "$file" | grep -o 'signed-by=[^] ]*' | head -n1 | cut -d= -f2 || true)
  fi
  if [[ -n $value && -f $value ]]; then
    printf '%s\n' "$value"
  else
    printf '%s\n' "$DEFAULT_KEYRING"
  fi
}

# A private apt directory with deb-src lines for the newer suites, on the mirror that the
# machine's own apt configuration uses for its Debian release. Sets apt_private.
apt_private=()
registry_ok=0
setup_private_apt() {
  step="reading the machine's apt configuration"
  local codename entry="" field
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  [[ -n $codename ]] || die "/etc/os-release names no release codename"
  for field in Codename Release; do
    # shellcheck disable=SC2016  # apt's own $(FIELD) placeholders
    entry=$(apt-get indextargets --format '$(REPO_URI) $(SOURCESENTRY)' \
      'Identifier: Packages' "$field: $codename" | head -n1)
    [[ -z $entry ]] || break
  done
  [[ -n $entry ]] || die "the apt configuration has no entry for Debian $codename"
  local uri=${entry%% *} keyring
  keyring=$(keyring_of_entry "${entry#* }")
  [[ -f $keyring ]] || die "keyring $keyring not found"

  local dir=$work/apt suite
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  for suite in "${SOURCE_SUITES[@]}"; do
    printf 'deb-src [signed-by=%s] %s %s main\n' "$keyring" "$uri" "$suite"
  done >"$dir/sources.list"
  # The newer suites' indices can be older than their Valid-Until; signatures are still checked.
  apt_private=(-o "Dir::Etc::sourcelist=$dir/sources.list" -o Dir::Etc::sourceparts=-
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
    -o Acquire::Check-Valid-Until=false)
  # The private folders sit in root's cache, which apt's sandbox user cannot enter.
  [[ $EUID -ne 0 ]] || apt_private+=(-o APT::Sandbox::User=root)

  step="reading the source indices of ${SOURCE_SUITES[*]}"
  say "source indices: ${SOURCE_SUITES[*]} on the machine's Debian mirror"
  if run_logged "$work/apt-private-update.log" apt-get "${apt_private[@]}" update; then
    registry_ok=1
  else
    say "the registry's source indices could not be read"
  fi
}

# The SHA256SUMS line of FILE in SUMS.
sum_line() {
  awk -v f="$1" '$2 == f || $2 == "*" f { print; exit }' "$2"
}

# Copies PKG VERSION's source package from the folder SHARED into DEST after checking every
# file of it against that folder's SHA256SUMS.
fetch_from_shared() {
  local pkg=$1 version=$2 dest=$3 shared=$4
  local dsc=${pkg}_${version}.dsc sums=$shared/SHA256SUMS
  step="checking $pkg $version in $shared"
  local line
  line=$(sum_line "$dsc" "$sums")
  [[ -n $line ]] || die "$sums does not list $dsc"
  (cd "$shared" && sha256sum --check --strict --quiet <<<"$line") ||
    die "$shared/$dsc does not match SHA256SUMS"
  # The .dsc, now trusted, names the other files of the package.
  local files=() file lines=""
  mapfile -t files < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && NF == 3 { print $3 }' "$shared/$dsc")
  [[ ${#files[@]} -gt 0 ]] || die "$shared/$dsc names no files"
  for file in "${files[@]}"; do
    line=$(sum_line "$file" "$sums")
    [[ -n $line ]] || die "$sums does not list $file"
    lines+="$line"$'\n'
  done
  (cd "$shared" && sha256sum --check --strict --quiet <<<"${lines%$'\n'}") ||
    die "the files of $pkg $version in $shared do not match SHA256SUMS"
  for file in "$dsc" "${files[@]}"; do
    cp -- "$shared/$file" "$dest/"
  done
  say "$pkg $version: taken from $shared (SHA-256 checked)"
}

# Puts PKG VERSION's Debian source package (.dsc and tarballs) into DEST: from the registry,
# or else from the shared dependency folder beside the checkout.
fetch_source_package() {
  local pkg=$1 version=$2 dest=$3
  local offered=""
  step="fetching $pkg $version"
  if [[ -n ${QLM_DEPS_FORCE_FALLBACK:-} ]]; then
    say "$pkg $version: QLM_DEPS_FORCE_FALLBACK is set, skipping the registry"
  elif [[ $registry_ok -eq 1 ]]; then
    offered=$(apt-cache "${apt_private[@]}" madison "$pkg" |
      awk -F'|' -v p="$pkg" '{ gsub(/ /, "", $1); gsub(/ /, "", $2) }
        $1 == p && $3 ~ /Sources/ { print $2 }' | sort -uV | paste -sd' ' || true)
    if [[ " $offered " == *" $version "* ]]; then
      if (cd "$dest" && run_logged "$work/source-$pkg.log" apt-get "${apt_private[@]}" \
        source --download-only --only-source "$pkg=$version"); then
        say "$pkg $version: fetched from the registry (signed indices checked)"
        return
      fi
      say "$pkg $version: listed by the registry but its files are not served"
    else
      say "$pkg $version: not listed by the registry (it offers: ${offered:-nothing})"
    fi
  fi
  local shared
  shared="$(dirname "$repo")/shared/deps"
  [[ -f $shared/SHA256SUMS && -n $(sum_line "${pkg}_${version}.dsc" "$shared/SHA256SUMS") ]] ||
    die "$pkg $version is not to be had: the registry offers ${offered:-nothing}, and $shared has no copy"
  fetch_from_shared "$pkg" "$version" "$dest" "$shared"
}

# Unpacks the source package PKG VERSION found in DIR into TARGET, with Debian's patches
# (dpkg-source checks every file against the .dsc).
unpack_source_package() {
  local pkg=$1 version=$2 dir=$3 target=$4
  step="unpacking $pkg $version"
  run_logged "$work/unpack-$pkg.log" dpkg-source -x "$dir/${pkg}_${version}.dsc" "$target"
}

build_sdl() {
  local src=$1 prefix=$2
  local build=$work/sdl-build stage=$work/sdl-stage
  local t=$SECONDS
  step="configuring SDL3"
  say "SDL3: configuring"
  run_logged "$work/sdl-configure.log" cmake -S "$src" -B "$build" -G Ninja \
    "${SDL_CMAKE_ARGS[@]}" -DCMAKE_C_FLAGS="$SDL_CFLAGS" -DCMAKE_CXX_FLAGS="$SDL_CFLAGS" \
    -DCMAKE_INSTALL_PREFIX="$prefix"
  step="checking SDL3's configured features"
  local config=$build/CMakeFiles/SDL_build_config.h.intermediate feature missing=()
  for feature in "${SDL_REQUIRED_FEATURES[@]}"; do
    grep -q "^#define $feature " "$config" || missing+=("$feature")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    grep -F '(Wanted: ON): OFF' "$work/sdl-configure.log" >&2 || true
    die "SDL3 was configured without ${missing[*]} (is a -dev package missing?)"
  fi
  step="building SDL3"
  say "SDL3: configured in $((SECONDS - t)) s, building"
  t=$SECONDS
  run_logged "$work/sdl-build.log" cmake --build "$build"
  say "SDL3: built in $((SECONDS - t)) s"
  # Installed into a staging root, then renamed into place whole: a cache entry either is
  # complete or does not exist. The staging root keeps the final prefix in SDL3's .pc file.
  step="installing SDL3"
  run_logged "$work/sdl-install.log" env DESTDIR="$stage" cmake --install "$build"
  rm -rf -- "$prefix"
  mv -- "$stage$prefix" "$prefix"
}

write_cache_file() {
  local out=$1 sdl_prefix=$2 imgui_dir=$3
  step="writing $out"
  mkdir -p -- "$(dirname -- "$out")"
  local tmp
  tmp=$(mktemp "$out.XXXXXX")
  cat >"$tmp" <<EOF
# Written by scripts/deps.sh: the dependencies it provides, for cmake -C.
set(SDL3_DIR "$sdl_prefix/lib/cmake/SDL3" CACHE PATH "Static SDL3 built by scripts/deps.sh" FORCE)
set(QLM_IMGUI_DIR "$imgui_dir" CACHE PATH "Dear ImGui sources unpacked by scripts/deps.sh" FORCE)
EOF
  chmod 644 "$tmp"
  mv -- "$tmp" "$out"
}

main() {
  if [[ $# -ne 1 ]]; then
    printf 'usage: scripts/deps.sh OUT.cmake\n' >&2
    exit 64
  fi
  local out=$1 started=$SECONDS
  repo=$(cd "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

  step="locking the cache"
  local cache=${XDG_CACHE_HOME:-${HOME:?HOME is not set}/.cache}/quilmo-deps
  mkdir -p -- "$cache"
  exec 9>"$cache/lock"
  if ! flock -n 9; then
    say "waiting for another run to finish (lock $cache/lock)"
    flock 9
  fi
  # Holding the lock, anything left by an interrupted run is stale.
  rm -rf -- "$cache"/tmp.*
  work=$(mktemp -d "$cache/tmp.XXXXXX")

  ensure_apt_packages
  ensure_test_locale

  local sdl_key sdl_prefix imgui_dir
  sdl_key=$(printf '%s\n' "$SDL_VERSION" "$SDL_CFLAGS" "${SDL_CMAKE_ARGS[@]}" | sha256sum | cut -c1-12)
  sdl_prefix=$cache/sdl3-$SDL_VERSION-$sdl_key
  imgui_dir=$cache/imgui-$IMGUI_VERSION
  local need_sdl=0 need_imgui=0
  [[ -f $sdl_prefix/lib/cmake/SDL3/SDL3Config.cmake ]] || need_sdl=1
  [[ -f $imgui_dir/backends/imgui_impl_sdlgpu3.cpp ]] || need_imgui=1

  if [[ $need_sdl -eq 1 || $need_imgui -eq 1 ]]; then
    mkdir -p "$work/sources"
    [[ -n ${QLM_DEPS_FORCE_FALLBACK:-} ]] || setup_private_apt
    if [[ $need_imgui -eq 1 ]]; then
      fetch_source_package "$IMGUI_PKG" "$IMGUI_VERSION" "$work/sources"
      unpack_source_package "$IMGUI_PKG" "$IMGUI_VERSION" "$work/sources" "$work/imgui"
      rm -rf -- "$imgui_dir"
      mv -- "$work/imgui" "$imgui_dir"
      say "Dear ImGui $IMGUI_VERSION: unpacked into $imgui_dir"
    fi
    if [[ $need_sdl -eq 1 ]]; then
      fetch_source_package "$SDL_PKG" "$SDL_VERSION" "$work/sources"
      unpack_source_package "$SDL_PKG" "$SDL_VERSION" "$work/sources" "$work/sdl-src"
      build_sdl "$work/sdl-src" "$sdl_prefix"
      say "SDL3 $SDL_VERSION: installed into $sdl_prefix"
    fi
  fi
  [[ $need_sdl -eq 1 ]] || say "SDL3 $SDL_VERSION: cached in $sdl_prefix"
  [[ $need_imgui -eq 1 ]] || say "Dear ImGui $IMGUI_VERSION: cached in $imgui_dir"

  write_cache_file "$out" "$sdl_prefix" "$imgui_dir"
  say "wrote $out ($((SECONDS - started)) s)"
}

main "$@"
