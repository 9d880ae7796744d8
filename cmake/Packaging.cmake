# The Debian package: scripts/package.sh configures a build with TWINSIFT_PACKAGED=ON and runs
# "cpack -G DEB", which installs into a staging folder under /usr and wraps it as
# twinsift_<version>_<arch>.deb. Library dependencies come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME twinsift)
set(CPACK_PACKAGE_VENDOR Tarkeld)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files of identical content and trash the surplus copies")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(TWINSIFT_PACKAGE_MAINTAINER "Tarkeld <support@tarkeld.com>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TWINSIFT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${TWINSIFT_SERVER_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are drawn with Liberation Sans standing in for the fonts they were laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_PACKAGE_DESCRIPTION "Twinsift finds files of identical content in the folders you tick, lets you
review the groups of copies, and moves the surplus copies to the desktop's
trash. twinsift-cli runs the same search from the command line.")

# A package installed by a package manager is updated by it; the build that makes the package
# turns the program's own update check off. Packing a build that kept it is refused.
# (cpack reads the file without the project's policies: compare words, not truth values.)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
if(TWINSIFT_PACKAGED)
  set(twinsift_packaged yes)
else()
  set(twinsift_packaged no)
endif()
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT "@twinsift_packaged@" STREQUAL "yes")
  message(FATAL_ERROR "Configure with -DTWINSIFT_PACKAGED=ON before making the Debian package (scripts/package.sh does)")
endif()
]] @ONLY)

include(CPack)
