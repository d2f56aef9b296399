# The Debian package: `cpack -G DEB` in a build folder (scripts/package does it from a
# Release build of its own). Library dependencies come from dpkg-shlibdeps; what it cannot
# see is listed by hand.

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
# wayland) without which the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# A downloaded update is opened with the desktop's default program (xdg-open); the update
# check over HTTPS verifies the host against the system's certificate authorities.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")

include(CPack)
