# Debian packages the build, the tests and the tools need. Sourced by the
# scripts; installs only what is missing.
TCS_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libcli11-dev python3)
# JSON for the OpenTimelineIO reader and writer.
TCS_PACKAGES+=(rapidjson-dev)
# The Python module (python/) and its tests.
TCS_PACKAGES+=(pybind11-dev python3-dev python3-pytest)
# Only scripts/fuzz needs these: clang with the libFuzzer and sanitizer runtimes.
TCS_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

tcs_install_packages() {
  local missing=() pkg
  for pkg in "${TCS_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
