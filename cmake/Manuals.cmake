# Manual pages, one per installed command: twinsift_install_manual(NAME) compresses
# doc/man/NAME.1 as Debian wants it (gzip -9n, no name or time inside, so builds repeat) and
# installs it beside the command's own install rule.
include(GNUInstallDirs)

function(twinsift_install_manual name)
  set(source ${PROJECT_SOURCE_DIR}/doc/man/${name}.1)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${name}(1)")
  add_custom_target(twinsift_manual_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
