#!/usr/bin/env bash
# Makes the Debian package: builds Quillery in release mode for the prefix /usr
# in build-package/build/ and writes quillery_<version>_<arch>.deb to
# build-package/, or to $QUILLERY_PACKAGE_DIR when set. Prints the package's
# path as its last line.
#
#   scripts/package.sh
#   sudo apt-get install ./build-package/quillery_*.deb
#
# The version is the project's (CMakeLists.txt); the dependencies are what
# dpkg-shlibdeps finds in the program plus the run-time list of setup.sh.
# QUILLERY_PACKAGE_BUILD_DIR moves the build, QUILLERY_JOBS sets its jobs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

quillery_install_packages cmake ninja-build g++ ccache qt6-base-dev qt6-base-dev-tools \
  qt6-svg-dev libgl-dev libgit2-dev libssl-dev zlib1g-dev libre2-dev pkg-config dpkg-dev

out=${QUILLERY_PACKAGE_DIR:-$QUILLERY_SOURCE_DIR/build-package}
QUILLERY_BUILD_DIR=${QUILLERY_PACKAGE_BUILD_DIR:-$QUILLERY_SOURCE_DIR/build-package/build}
mkdir -p "$out" "$QUILLERY_BUILD_DIR"
out=$(cd "$out" && pwd)

# One packaging at a time per build directory: the test suite and a developer
# may both package from the same checkout.
exec {lock}>"$QUILLERY_BUILD_DIR/.package.lock"
flock "$lock"

# Files staged for the package keep the modes the install rules give them.
umask 022

# Debian's compiler and linker flags: -O2 and hardening (fortified functions,
# stack protector, read-only relocations, immediate binding), less the debug
# information the package strips anyway. They replace the release build's -O3,
# at which g++ 12 warns falsely of overlapping copies inside std::string.
cd "$QUILLERY_SOURCE_DIR"
export DEB_CXXFLAGS_MAINT_STRIP=-g DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
QUILLERY_CMAKE_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
                        -DCMAKE_INSTALL_PREFIX=/usr -DQUILLERY_BUILD_TESTS=OFF
                        -DQUILLERY_BUILD_BENCH=OFF -DQUILLERY_PACKAGE=ON
                        "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags")
quillery_build

cd "$QUILLERY_BUILD_DIR"
rm -f quillery_*.deb
cpack -G DEB >cpack.log || { cat cpack.log >&2; exit 1; }
packages=(quillery_*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  cat cpack.log >&2
  echo "package: CPack made ${packages[*]}, not one package" >&2
  exit 1
fi
mv "${packages[0]}" "$out/"
echo "$out/${packages[0]}"
