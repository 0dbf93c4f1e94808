# Where `cmake --install` puts things (Debian's layout under CMAKE_INSTALL_PREFIX, /usr in
# the presets) and the Debian packages CPack makes of them. Included last, once every
# target exists. The folders themselves are set in cmake/InstallDirs.cmake.
#
#   planner-common  the layer libraries and the screen package Pkg_kdm05800, the hosts'
#                   configuration /etc/planner/planner.ini
#   planner-server  the service and planner-admin, its systemd unit,
#                   /etc/planner-server/planner-server.conf
#   planner         the desktop host, its .desktop entry and icon
#   planner-script  the headless host, for administrators' checks
set(planner_pkg ${PROJECT_SOURCE_DIR}/packaging)

# Libraries find each other beside themselves; programs find them in the private folder.
set(planner_common_libraries
  platform_core platform_data platform_sql platform_net platform_pkg platform_ui platform_sheet
  planning protocol framework_mko framework_frm planner_host planner_modules
  ${PLANNER_LAYER_PACKAGES} Pkg_kdm05800)
function(planner_install_libraries component)
  foreach(t IN LISTS ARGN)
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${t} LIBRARY DESTINATION ${PLANNER_INSTALL_PKGLIBDIR}
            NAMELINK_SKIP COMPONENT ${component})
  endforeach()
endfunction()
function(planner_install_program target component)
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${PLANNER_INSTALLED_PACKAGE_DIR}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()

planner_install_libraries(common ${planner_common_libraries})
planner_install_libraries(server server_core)
planner_install_program(planner-server server)
planner_install_program(planner-admin server)
planner_install_program(planner-script script)
if(TARGET planner)
  planner_install_libraries(desktop platform_ui_qt planner_desktop)
  planner_install_program(planner desktop)
endif()

install(FILES ${planner_pkg}/planner.ini DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/planner
        COMPONENT common)
install(FILES ${planner_pkg}/planner-server.conf
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/planner-server COMPONENT server)
install(FILES ${planner_pkg}/planner-server.service DESTINATION ${PLANNER_INSTALL_UNITDIR}
        COMPONENT server)
install(FILES ${planner_pkg}/planner.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
install(FILES ${planner_pkg}/planner.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)

# Docs: each package's copyright and changelog (gzip -n, as Debian wants), and the pages
# its readers need.
set(planner_doc_pages_server server.md protocol.md)
set(planner_doc_pages_script scenarios.md)
set(planner_doc_pages_desktop user-guide.md desktop.md)
set(planner_doc_pages_common architecture.md)
set(planner_man_server planner-server planner-admin)
set(planner_man_script planner-script)
set(planner_man_desktop planner)
set(planner_doc_dir ${PROJECT_BINARY_DIR}/package-docs)
string(TIMESTAMP planner_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
# Sanitizer and fuzzer builds are never packaged: they make no man pages.
if(NOT PLANNER_SANITIZE AND NOT PLANNER_FUZZ)
  find_program(PLANNER_HELP2MAN help2man)
endif()
find_program(PLANNER_GZIP gzip REQUIRED)
set(planner_doc_outputs)
foreach(component common server desktop script)
  if(component STREQUAL "common")
    set(name planner-common)
  elseif(component STREQUAL "server")
    set(name planner-server)
  elseif(component STREQUAL "desktop")
    set(name planner)
  else()
    set(name planner-script)
  endif()
  if(component STREQUAL "desktop" AND NOT TARGET planner)
    continue()
  endif()
  set(PLANNER_DEB_NAME_${component} ${name})
  set(dir ${planner_doc_dir}/${name})
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/changelog
       "${name} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Built from the planner repository.\n\n"
       " -- ${PLANNER_MAINTAINER}  ${planner_changelog_date}\n")
  add_custom_command(OUTPUT ${dir}/changelog.gz
    COMMAND ${PLANNER_GZIP} -9nkf ${dir}/changelog DEPENDS ${dir}/changelog VERBATIM)
  list(APPEND planner_doc_outputs ${dir}/changelog.gz)
  install(FILES ${planner_pkg}/copyright ${dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
  foreach(page IN LISTS planner_doc_pages_${component})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/${page}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
  endforeach()
  # A man page for each program, made from its --help and --version.
  foreach(program IN LISTS planner_man_${component})
    if(PLANNER_HELP2MAN)
      set(page ${dir}/${program}.1)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${PLANNER_HELP2MAN} --no-info --no-discard-stderr
                "--name=${PLANNER_MAN_NAME_${program}}" --output=${page}
                $<TARGET_FILE:${program}>
        COMMAND ${PLANNER_GZIP} -9nf ${page}
        DEPENDS ${program} VERBATIM)
      list(APPEND planner_doc_outputs ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endif()
  endforeach()
endforeach()
add_custom_target(package_docs ALL DEPENDS ${planner_doc_outputs})

# ---- CPack: Debian packages -----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME planner)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PLANNER_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "the planner developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL common server script)
if(TARGET planner)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE planner)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://planner.example/")
set(planner_same "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_COMMON_PACKAGE_NAME planner-common)
set(CPACK_COMPONENT_COMMON_DESCRIPTION
  "Planejamento de Equipe: shared libraries and the planning screen package\n"
  "The layers the planner programs share and the screen package\n"
  "Pkg_kdm05800 that the desktop host and the headless host load, with\n"
  "the hosts' configuration.")
set(CPACK_DEBIAN_COMMON_PACKAGE_CONTROL_EXTRA ${planner_pkg}/common/conffiles)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME planner-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "planner-common ${planner_same}, adduser")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
  "Planejamento de Equipe: the planning service\n"
  "planner-server serves the planning screen's remote methods over HTTP\n"
  "in front of an SQLite or PostgreSQL database. It runs as a systemd\n"
  "service under its own system user, reads its options from\n"
  "/etc/planner-server/planner-server.conf and keeps its SQLite database\n"
  "under /var/lib/planner-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${planner_pkg}/server/conffiles ${planner_pkg}/server/postinst ${planner_pkg}/server/prerm
  ${planner_pkg}/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SCRIPT_PACKAGE_NAME planner-script)
set(CPACK_DEBIAN_SCRIPT_PACKAGE_DEPENDS "planner-common ${planner_same}")
set(CPACK_COMPONENT_SCRIPT_DESCRIPTION
  "Planejamento de Equipe: the headless host for checks\n"
  "planner-script opens the planning screen without a display and runs a\n"
  "scenario file against a planner-server, so an administrator can check\n"
  "an installed service.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME planner)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "planner-common ${planner_same}")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
  "Planejamento de Equipe: the planner's desktop application\n"
  "The desktop host planner opens the planning screen Planejamento de\n"
  "Equipe, where a factory planner shares out each operator's time among\n"
  "processes.")
include(CPack)
