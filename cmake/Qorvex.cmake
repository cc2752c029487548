# Shared helpers for the per-folder CMake files.

set(QORVEX_WARNINGS -Wall -Wextra)

# qv_library(<target> SOURCES ... [DEPS ...]) — one static library per folder.
function(qv_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${QORVEX_WARNINGS})
    target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
    if(ARG_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# qv_test(<target> SOURCES ... [DEPS ...]) — one GoogleTest program per folder, run by CTest headlessly.
function(qv_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${QORVEX_WARNINGS})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE QORVEX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    add_test(NAME ${target} COMMAND ${target})
    # A hung test fails after five minutes instead of eating the whole CI run.
    qv_test_environment(env)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# qv_test_environment(<var>) — the environment every CTest entry runs in (test programs and corpus replays alike).
function(qv_test_environment var)
    # A runtime folder of this build's own: conversation sockets of tests run by other builds on the same machine
    # (same user) must not take each other's names over.
    set(runtime ${PROJECT_BINARY_DIR}/test-runtime)
    file(MAKE_DIRECTORY ${runtime})
    file(CHMOD ${runtime} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(env "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${runtime}")
    if(QORVEX_SANITIZE)
        # Leaks and reports that belong to the system libraries (fontconfig, LibreOffice) are suppressed by files
        # in the tree; everything else fails the test.
        set(supp ${PROJECT_SOURCE_DIR}/tools/sanitizers)
        list(APPEND env "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=0"
             "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0"
             "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${supp}/ubsan.supp")
    endif()
    set(${var} "${env}" PARENT_SCOPE)
endfunction()
