cmake_minimum_required(VERSION 3.25)
# Checks that every C++ file of the project is formatted as .clang-format says (clang-format -i fixes it).
file(GLOB_RECURSE files ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/emulator/*.h ${ROOT}/emulator/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${errors}files not formatted: run clang-format -i on them")
endif()
list(LENGTH files count)
message("format: ${count} files as .clang-format says")
