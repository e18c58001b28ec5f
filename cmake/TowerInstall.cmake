# Installation (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

set(TOWER_APP_ID org.toweranalysis.TowerAnalysis)
# Bump together with the project's VERSION.
set(TOWER_RELEASE_DATE 2026-12-15)
# Where the project is published; the metainfo's screenshot is the README's
# picture under this address.
set(TOWER_HOMEPAGE "https://toweranalysis.org" CACHE STRING "The project's web address")

set(tower_programs tower-batch)
foreach(program tower-analysis tower-plot)
    if(TARGET ${program})
        list(APPEND tower_programs ${program})
    endif()
endforeach()
install(TARGETS ${tower_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The window as a desktop application.
if(TARGET tower-analysis)
    set(packaging ${PROJECT_SOURCE_DIR}/packaging)
    list(TRANSFORM tower_programs REPLACE "(.+)" "    <binary>\\1</binary>"
         OUTPUT_VARIABLE provided)
    list(JOIN provided "\n" TOWER_PROVIDED_BINARIES)
    configure_file(${packaging}/${TOWER_APP_ID}.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/packaging/${TOWER_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${packaging}/${TOWER_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging}/${TOWER_APP_ID}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${TOWER_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The licence, where Debian looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tower-analysis)

# Man pages from each program's --help and --version.
find_program(HELP2MAN help2man)
if(HELP2MAN)
    set(tower-analysis_summary "measure a tower through a series of AFM height images")
    set(tower-batch_summary "replay Tower Analysis sessions without a window")
    set(tower-plot_summary "plot a Tower Analysis results file")
    set(man_pages)
    foreach(program ${tower_programs})
        set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
        # The window programs answer --help without a display.
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                    ${HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
                    --name=${${program}_summary} --output=${page} $<TARGET_FILE:${program}>
            COMMAND gzip -9nf ${page}
            DEPENDS ${program}
            COMMENT "Man page of ${program}")
        list(APPEND man_pages ${page}.gz)
    endforeach()
    add_custom_target(man_pages ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "help2man not found: no man pages")
endif()

# The Debian package: dependencies from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tower-analysis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tower Analysis developers")
set(CPACK_PACKAGE_CONTACT "Tower Analysis developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Measure a raised feature through a series of AFM height images")
set(CPACK_PACKAGE_DESCRIPTION
    "Levels every image of a numbered series of atomic-force-microscope height\n\
images, measures the tower's volume, heights, width, length and the roughness\n\
of a reference area, and writes one results row per image. tower-batch replays\n\
recorded sessions without a window, many side by side.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOWER_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the window's platform plugin at run time, out of shlibdeps' sight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
