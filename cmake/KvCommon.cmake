# Shared build settings: warnings, sanitizers and a helper for optional directories.

add_library(kv_warnings INTERFACE)
target_compile_options(kv_warnings INTERFACE -Wall -Wextra)

if(KV_SANITIZE)
  # No vptr check: WebKit is built without RTTI and calls the program's own copies of libstdc++'s
  # shared_ptr code (one definition for the whole process), which the check then reports as a
  # call on an object of the wrong type.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

# Adds a directory that another part of the project may not have created yet.
# A macro, so that variables a directory sets in its parent scope reach the caller.
macro(kv_add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# kv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable registered with CTest, one CTest entry per test case.
function(kv_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock kv_warnings)
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()

# One layout of the program and the parts it loads at run time, in the build tree and in an
# install prefix alike: the program in bin/, its parts in lib/tamrok-vostrel/, which it finds
# from its own path (app::program_part, src/files).
set(KV_PROGRAM_DIR bin)
set(KV_PARTS_DIR lib/tamrok-vostrel)

# Executables that load the program's parts as the program does (the program, and the tests and
# benchmarks of its HTTPS transport) are built into the program's folder.
function(kv_beside_program)
  set_target_properties(${ARGN} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${KV_PROGRAM_DIR})
endfunction()

# Run-time parts of the program are built into its folder of parts (or a folder inside it).
function(kv_program_part target)
  cmake_parse_arguments(P "" "SUBDIR" "" ${ARGN})
  set(dir ${PROJECT_BINARY_DIR}/${KV_PARTS_DIR})
  if(P_SUBDIR)
    string(APPEND dir /${P_SUBDIR})
  endif()
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()
