# The Debian package: scripts/package.sh configures a build with TWINSIFT_PACKAGED=ON and the
# distribution's hardening flags, and runs "cpack -G DEB", which installs into a staging folder
# under /usr and wraps it as twinsift_<version>-<revision>_<arch>.deb. Library dependencies come
# from dpkg-shlibdeps. scripts/test-package.sh holds the package to lintian's rules.
set(CPACK_PACKAGE_NAME twinsift)
set(CPACK_PACKAGE_VENDOR Tarkeld)
set(CPACK_PACKAGE_VERSION ${TWINSIFT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files of identical content and trash the surplus copies")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# The packaging's own revision of this version: the package is not native to Debian, so its
# change log is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(twinsift_debian_version ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# Stripped as dh_strip strips, the compiler's .comment included (cmake/StripForDebian.cmake).
set(CPACK_STRIP_FILES OFF)
set(CPACK_TWINSIFT_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripForDebian.cmake)

set(TWINSIFT_PACKAGE_MAINTAINER "Tarkeld <support@tarkeld.com>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TWINSIFT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${TWINSIFT_SERVER_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not merely recommended, as each is needed for the window to work as it should:
# - fonts-liberation: the windows are laid out for fonts that Liberation Sans stands in for;
#   with another font the Criteria page's boxes run into each other and labels are cut off.
# - xdg-utils: xdg-open hands folders, files and the help address to the desktop's programs.
# dpkg-shlibdeps adds the libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, xdg-utils")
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

# What Debian wants beside the programs, in a packaged build only: the copyright file, the
# change log (with this version and the day of the release, compressed as the manual pages are)
# and lintian's overrides, each with the reason it is there.
if(TWINSIFT_PACKAGED)
  include(GNUInstallDirs)
  set(TWINSIFT_DEBIAN_VERSION ${twinsift_debian_version})
  string(TIMESTAMP TWINSIFT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
  set(changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
  configure_file(${debian_dir}/changelog.in ${changelog} @ONLY)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND gzip -9n -c ${changelog} > ${changelog}.gz
    DEPENDS ${changelog}
    COMMENT "Compressing the Debian change log")
  add_custom_target(twinsift_debian_changelog ALL DEPENDS ${changelog}.gz)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/twinsift)
  install(FILES ${debian_dir}/copyright ${changelog}.gz DESTINATION ${doc_dir})
  install(FILES ${debian_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME twinsift)
endif()

include(CPack)
