# Run by cpack once the package's files are in its staging folder (CPACK_PRE_BUILD_SCRIPTS):
# strips every program as Debian's dh_strip does. Plain strip keeps the .comment and .note
# sections (the compiler's and linker's version notes), which lintian counts as unneeded.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")  # not ELF
    continue()
  endif()
  execute_process(COMMAND "${CPACK_TWINSIFT_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not strip ${file}")
  endif()
endforeach()
