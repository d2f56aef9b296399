# The Debian package: `cpack -G DEB` in a build folder (scripts/package does it from a
# Release build of its own). Library dependencies come from dpkg-shlibdeps; what it cannot
# see is listed by hand.

# What Debian asks of every package beside the programs: the copyright statement
# (machine-readable), the changelog and a manual page per program, all under the names
# lintian checks; and the example files the README's walk-through starts from.
set(KT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kt7200-ostra)
set(KT_CHANGELOG ${PROJECT_SOURCE_DIR}/data/doc/changelog)
file(STRINGS ${KT_CHANGELOG} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^kt7200-ostra \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/doc/changelog starts with '${changelog_head}': "
                        "its newest entry must be version ${PROJECT_VERSION}")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/doc/copyright DESTINATION ${KT_DOC_DIR})
file(GLOB example_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/examples/*)
install(FILES ${example_files} DESTINATION ${KT_INSTALL_DATA_DIR}/examples)

# kt7200's own page is made in cli/; these two come from their templates, the virtual
# controller's options from its --help. The changelog is compressed the same way.
set(kt_compressed)
function(kt_compressed_page output template)
    set(page ${PROJECT_BINARY_DIR}/package/${output})
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} "-DPROGRAM=${ARGN}" -DTEMPLATE=${template} -DOUTPUT=${page}
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/KtManPage.cmake
        DEPENDS ${template} ${PROJECT_SOURCE_DIR}/cmake/KtManPage.cmake ${ARGN}
        COMMENT "Writing ${output}")
    set(kt_compressed ${kt_compressed} ${page} PARENT_SCOPE)
endfunction()
kt_compressed_page(kt7200-sim.1.gz ${PROJECT_SOURCE_DIR}/data/man/kt7200-sim.1.in
                   $<TARGET_FILE:kt7200-sim>)
install(FILES ${PROJECT_BINARY_DIR}/package/kt7200-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(KT_BUILD_GUI)
    kt_compressed_page(kt7200-ostra.1.gz ${PROJECT_SOURCE_DIR}/data/man/kt7200-ostra.1.in)
    install(FILES ${PROJECT_BINARY_DIR}/package/kt7200-ostra.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
kt_compressed_page(changelog.gz ${KT_CHANGELOG})
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${KT_DOC_DIR})
add_custom_target(kt_package_pages ALL DEPENDS ${kt_compressed})

set(CPACK_PACKAGE_NAME kt7200-ostra)
set(CPACK_PACKAGE_VENDOR "Norwel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configure, calibrate and watch the KT7200 two-channel TEC controller")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.norwel.example")
set(CPACK_PACKAGE_CONTACT "KT7200 Ostra developers <kt7200-ostra@norwel.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME kt7200-ostra)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # kt7200-ostra_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack takes the summary above as the first line and indents these lines itself; an empty
# line becomes Debian's paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"KT7200 Ostra is the desktop program with which lab and production engineers
set up the KT7200 thermoelectric-cooler controller on an RS-232 or RS-485
line: connection, terminal and macros, thermistor calibration, PID and
programs, the Z-meter, a telemetry monitor and flash backups.

The package also holds kt7200, a command-line tool for scripts, and
kt7200-sim, a virtual controller on pseudo-terminals for trying everything
without hardware (kt7200-ostra --simulate starts one inside the program).")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the Qt platform plugins (xcb,
# wayland) without which the window cannot open, and the SVG image and icon plugins
# without which the window and the desktop entry's icon (an SVG) stay blank.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# A downloaded update is opened with the desktop's default program (xdg-open); the update
# check over HTTPS verifies the host against the system's certificate authorities.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")

include(CPack)
