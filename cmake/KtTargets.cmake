# Shared helpers for the programs, tests and benchmarks of the project.

# The serial module's functions are part of each program's public face: other programs
# find them with dlsym/GetProcAddress. They live in the static core, so the linker must be
# told to keep them even where the program itself never calls them.
set(KT_EXPORTED_SERIAL_FUNCTIONS
    AccessCOM OpenCOM CloseCOM SetModLns GetModLns PurgeCOM FlushCOM
    GetMaskCOM SetMaskCOM WaitEventCOM RxFrame TxFrame)

include(GNUInstallDirs)

# The installed layout. The programs derive these folders from their own place in bin/
# (src/common/program_data.h, the firmware wizard loader), so they are fixed paths: not
# the configurable data folder nor the multiarch library folder.
set(KT_INSTALL_DATA_DIR share/kt7200-ostra)
set(KT_INSTALL_WIZARD_DIR lib/kt7200-ostra/dll)

# Files the programs read: copied beside every program at build time, installed in the
# data folder.
set(KT_PROGRAM_DATA_FILES
    ${PROJECT_SOURCE_DIR}/data/CmdFormat.ini
    ${PROJECT_SOURCE_DIR}/data/help.html
    ${PROJECT_SOURCE_DIR}/data/kt7200-ostra.svg)
install(FILES ${KT_PROGRAM_DATA_FILES} DESTINATION ${KT_INSTALL_DATA_DIR})
# No firmware wizard library ships with the program; its folder does, for the one the
# user puts there.
install(DIRECTORY DESTINATION ${KT_INSTALL_WIZARD_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/kt7200-ostra.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/kt7200-ostra.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

function(kt_copy_program_data name)
    string(MAKE_C_IDENTIFIER "${CMAKE_CURRENT_BINARY_DIR}" folder)
    set(copy_target kt_program_data_${folder})
    if(NOT TARGET ${copy_target})
        set(copies)
        foreach(data IN LISTS KT_PROGRAM_DATA_FILES)
            get_filename_component(file_name ${data} NAME)
            set(copy ${CMAKE_CURRENT_BINARY_DIR}/${file_name})
            add_custom_command(OUTPUT ${copy}
                COMMAND ${CMAKE_COMMAND} -E copy_if_different ${data} ${copy}
                DEPENDS ${data})
            list(APPEND copies ${copy})
        endforeach()
        add_custom_target(${copy_target} ALL DEPENDS ${copies})
    endif()
    add_dependencies(${name} ${copy_target})
endfunction()

function(kt_add_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kt7200core)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    if(NOT WIN32)
        foreach(symbol IN LISTS KT_EXPORTED_SERIAL_FUNCTIONS)
            target_link_options(${name} PRIVATE "LINKER:--undefined=${symbol}")
        endforeach()
    endif()
    kt_copy_program_data(${name})
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# A test program made of the given sources, linked with the core and the test support
# library, its cases registered with CTest one by one.
function(kt_add_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kt7200core kt_test_support GTest::gtest_main GTest::gmock)
    # The programs a test runs keep their journal and settings in the build tree, not in the
    # home folder of whoever runs the tests.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
        ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home")
endfunction()

# Adds every direct child folder of the current source folder that has a CMakeLists.txt.
function(kt_add_child_folders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# The test program of one tests/<subsystem> folder: every *_test.cpp in it.
function(kt_add_folder_tests name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    kt_add_test(${name} ${sources})
endfunction()

# The widget test program of one tests/<subsystem>_ui folder: every *_test.cpp in it, the
# desktop program's windows on the offscreen platform, one application object for the run.
function(kt_add_folder_ui_tests name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/ui_test_main.cpp)
    target_link_libraries(${name} PRIVATE kt7200ui kt_test_support GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE KT_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
