# The installed layout, known before the targets so that the programs can find what was
# installed beside them relative to their own folder: the tree then works wherever it is
# put (another prefix, a folder a package was unpacked into).
include(GNUInstallDirs)
set(PLANNER_INSTALL_PKGLIBDIR lib/planner)  # private: the layers and the screen package
set(PLANNER_INSTALL_UNITDIR /lib/systemd/system)
set(PLANNER_MAINTAINER "Planner developers <planner@planner.example>")
file(RELATIVE_PATH PLANNER_INSTALLED_PACKAGE_DIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${PLANNER_INSTALL_PKGLIBDIR})
file(RELATIVE_PATH PLANNER_INSTALLED_CONFIG ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_SYSCONFDIR}/planner/planner.ini)
set(PLANNER_MAN_NAME_planner-server "the planning service of Planejamento de Equipe")
set(PLANNER_MAN_NAME_planner-admin "the accounts of the planning service")
set(PLANNER_MAN_NAME_planner-script "runs a planning screen scenario headless")
set(PLANNER_MAN_NAME_planner "the desktop host of Planejamento de Equipe")
