# Sourced by build.sh and package.sh: the distribution's hardening flags as CMake options, in the
# array buildflags. dpkg-buildflags gives them with every hardening feature on: fortified
# functions, the stack protector, full RELRO and immediate binding. The everyday build takes them
# too, so the tests run the code as it ships, and switching a build to its packaged form
# recompiles one file rather than all. Asked from the project's folder, so the file-prefix map
# in them is the same wherever the scripts are started.
buildflags=()
if command -v dpkg-buildflags >/dev/null; then
  flag() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
  cxxflags="$(flag CPPFLAGS) $(flag CXXFLAGS)"
  ldflags=$(flag LDFLAGS)
  buildflags=("-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
              "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags")
fi
