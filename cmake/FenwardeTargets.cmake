# Shared settings for every target of ours: warnings (errors unless FENWARDE_WERROR is off), optional sanitizers. The fuzz build also
# instruments every library for the fuzzer's coverage; only the fuzz targets link the fuzzer itself.
function(fw_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
    if(FENWARDE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(FENWARDE_SANITIZE OR FENWARDE_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
        # GCC 12 warns of maybe-uninitialized values inside std::function and std::regex once the sanitizers
        # instrument them (a false finding in the standard library); the plain build keeps the warning.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
        endif()
    endif()
    if(FENWARDE_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# A layer library built from the sources of the given folders (each folder alone, not its sub-folders),
# linked to LIBS (and PRIVATE_LIBS), plus an object target that compiles each of its headers on its own. EXCLUDE names sources
# that belong to another target (a program's main()).
# The include root is src/ (and the project root for emulator/): `#include "core/bytes.h"`.
function(fw_layer_library target)
    cmake_parse_arguments(ARG "" "" "DIRS;LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
    set(sources "")
    set(headers "")
    foreach(dir ${ARG_DIRS})
        file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
        file(GLOB dir_headers CONFIGURE_DEPENDS ${dir}/*.h)
        list(APPEND sources ${dir_sources})
        list(APPEND headers ${dir_headers})
    endforeach()
    if(ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${ARG_EXCLUDE})
    endif()
    if(sources)
        add_library(${target} STATIC ${sources} ${headers})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
        fw_settings(${target})
        # The program's own code also refuses silent narrowing; tests and benchmarks build without it. Clang's
        # -Wconversion also counts sign changes, which GCC's leaves out: both compilers check the same.
        target_compile_options(${target} PRIVATE -Wconversion
                                                 $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    endif()
    if(headers AND FENWARDE_HEADER_CHECK)
        set(checks "")
        foreach(header ${headers})
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
            string(MAKE_C_IDENTIFIER ${rel} id)
            set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp)
            file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
            list(APPEND checks ${check})
        endforeach()
        add_library(${target}_headers OBJECT ${checks})
        target_link_libraries(${target}_headers PRIVATE ${target})
        fw_settings(${target}_headers)
    endif()
endfunction()

# One test program per *_test.cpp file of the calling folder, labelled LABEL, its cases listed in CTest.
function(fw_tests label)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        set(exe ${label}_${name})
        add_executable(${exe} ${test})
        target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
        target_compile_definitions(${exe} PRIVATE FW_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
                                                  FW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                  FW_BINARY_DIR="${PROJECT_BINARY_DIR}")
        fw_settings(${exe})
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
