# Install rules: `cmake --install build [--prefix P]` puts Velum on a machine
# the way Linux programs go (P defaults to /usr/local):
#
#   bin/velum                     the shell
#   bin/velum-home                prepares a Velum home and starts velum in it
#   bin/velum-pgp                 the PGP engine, for the command line (a link)
#   libexec/velum/pgp             the PGP engine itself, never on PATH as "pgp"
#   libexec/velum/home-settings   writes a new home's SCONFIG.CFG for velum-home
#   share/man/man1/velum.1        with velum-home.1 (a link) and velum-pgp.1
#   share/velum/VELUM.DOC         the user's guide, copied into every home
#   share/doc/velum/VELUM.DOC     the same, where documentation is looked for;
#                                 minimal systems leave share/doc out
#   share/doc/velum/LICENSE       the MIT licence, which goes with every copy
#
# Included by the top-level CMakeLists.txt after every folder, so the targets
# velum and pgp exist; they are referred to by name only. The installed tree
# is relocatable: velum-home finds the other files relative to itself.
include(GNUInstallDirs)

set(VELUM_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/velum)
set(VELUM_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/velum)
set(VELUM_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velum)
set(velum_install_tree ${CMAKE_BINARY_DIR}/install-tree)

install(TARGETS velum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pgp home-settings RUNTIME DESTINATION ${VELUM_LIBEXECDIR})

# The paths velum-home takes from its own folder (bin/) to the engine, its
# settings writer and the guide, and bin/velum-pgp as a relative link to the
# engine.
file(RELATIVE_PATH VELUM_ENGINE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/velum/pgp)
file(RELATIVE_PATH VELUM_HOME_SETTINGS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/velum/home-settings)
file(RELATIVE_PATH VELUM_GUIDE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATAROOTDIR}/velum/VELUM.DOC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/velum-home.in ${velum_install_tree}/velum-home @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
install(PROGRAMS ${velum_install_tree}/velum-home DESTINATION ${CMAKE_INSTALL_BINDIR})
file(CREATE_LINK ${VELUM_ENGINE_FROM_BIN} ${velum_install_tree}/velum-pgp SYMBOLIC)
install(FILES ${velum_install_tree}/velum-pgp DESTINATION ${CMAKE_INSTALL_BINDIR})

# velum.1 describes velum-home too.
file(CREATE_LINK velum.1 ${velum_install_tree}/velum-home.1 SYMBOLIC)
install(FILES ${CMAKE_SOURCE_DIR}/docs/velum.1 ${CMAKE_SOURCE_DIR}/docs/velum-pgp.1
              ${velum_install_tree}/velum-home.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/VELUM.DOC DESTINATION ${VELUM_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/VELUM.DOC ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${VELUM_DOCDIR})
