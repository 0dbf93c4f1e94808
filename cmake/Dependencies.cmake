# Third-party libraries, all from Debian packages (scripts/install-deps).
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(GTest REQUIRED)
if(PLANNER_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(Boost 1.74 REQUIRED)
# ICU: the Portuguese order of names in the service's lists (server/name_order.h).
find_package(ICU REQUIRED COMPONENTS i18n uc)

# SOCI ships no CMake package on Debian: import its libraries by hand.
find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
find_library(SOCI_CORE_LIB soci_core REQUIRED)
find_library(SOCI_SQLITE3_LIB soci_sqlite3 REQUIRED)
find_library(SOCI_POSTGRESQL_LIB soci_postgresql REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
if(NOT TARGET soci::soci)
  add_library(soci::soci INTERFACE IMPORTED)
  target_include_directories(soci::soci INTERFACE ${SOCI_INCLUDE_DIR}
                             ${SOCI_INCLUDE_DIR}/soci ${PostgreSQL_INCLUDE_DIRS})
  target_link_libraries(soci::soci INTERFACE ${SOCI_SQLITE3_LIB} ${SOCI_POSTGRESQL_LIB}
                        ${SOCI_CORE_LIB} SQLite::SQLite3 ${PostgreSQL_LIBRARIES}
                        ${CMAKE_DL_LIBS})
endif()

# libxlsxwriter: the workbook writer of platform/sheet.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)

# OpenSSL: TLS on the service's connections and on the hosts' connection to it.
find_package(OpenSSL 3 REQUIRED)

# libsodium: the argon2id hashes of account passwords (server/password_hash.*).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# libldap: directory sign-in by a simple bind over TLS (server/directory.*).
pkg_check_modules(LDAP REQUIRED IMPORTED_TARGET ldap)
