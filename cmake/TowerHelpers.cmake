# tower_module(TARGET FOLDER DEPS ...): a static library from every .cpp in
# src/FOLDER/, alias tower::FOLDER. A folder without sources yet gives an
# interface library so that dependents still configure.
function(tower_module target folder)
    cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
    set(name ${target})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_compile_features(${name} PUBLIC cxx_std_20)
        target_link_libraries(${name} PUBLIC ${M_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${M_DEPS})
    endif()
    add_library(tower::${folder} ALIAS ${name})
endfunction()

# tower_test(NAME DEPS ...): one GoogleTest runner from every .cpp in tests/NAME/,
# registered with CTest, with the shared test support (tests/support/).
# TOWER_SOURCE_DIR points tests at their fixtures.
function(tower_test name)
    cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(tests_${name} ${srcs})
    target_link_libraries(tests_${name} PRIVATE ${T_DEPS} tower_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(tests_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(tests_${name} PRIVATE
        TOWER_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        TOWER_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(tests_${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
