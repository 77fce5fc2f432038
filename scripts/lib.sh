# Shared by scripts/demo and scripts/test: install what is missing, configure and build.
set -euo pipefail

TANKORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel build jobs: JOBS=4 scripts/demo; default every core.
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Installs the Debian packages given that are not installed yet (needs root).
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  echo "== installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The Linux build and its tests; cairo and the DejaVu fonts draw the host's pictures;
# valgrind: callgrind for the benchmarks and its header.
LINUX_PACKAGES=(cmake make g++ pkg-config libgtest-dev nlohmann-json3-dev libcli11-dev libcairo2-dev fonts-dejavu-core valgrind)
# The Windows cross-build (the stand-in host takes its header-only libraries from this
# machine), and zip and unzip for the release and its test.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nlohmann-json3-dev libcli11-dev zip unzip)
# Running the Windows build (scripts/windows-build installs it).
WINE_PACKAGES=(wine64)
# The fuzz targets: clang and its runtime libraries (libFuzzer, the sanitizers).
FUZZ_PACKAGES=(clang libclang-rt-dev)

# Configures and builds one CMake preset, all of it or the targets given after it.
build_preset() {
  local preset=$1
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  echo "== building preset $preset${1:+ ($*)} with $JOBS jobs"
  cmake --preset "$preset" -S "$TANKORA_ROOT" >/dev/null
  cmake --build --preset "$preset" -j "$JOBS" "${targets[@]}"
}

# The Windows preset, then the Linux preset with the tests of the Windows build
# (label "windows": they run the Windows programs under Wine).
build_with_windows_tests() {
  "$TANKORA_ROOT/scripts/windows-build"
  ensure_packages "${LINUX_PACKAGES[@]}"
  echo "== building preset linux with the Windows tests"
  cmake --preset linux -S "$TANKORA_ROOT" -DTANKORA_WINDOWS_BUILD_DIR="$TANKORA_ROOT/build/windows" >/dev/null
  cmake --build --preset linux -j "$JOBS"
}
