# Warnings, sanitizers and Qt strictness for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(TUNELET_WERROR)
    add_compile_options(-Werror)
endif()

if(TUNELET_SANITIZE)
    string(REPLACE ";" "," _tunelet_sanitizers "${TUNELET_SANITIZE}")
    add_compile_options(-fsanitize=${_tunelet_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_tunelet_sanitizers})
endif()

add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)

# tunelet_add_test(NAME SOURCES src... LIBS lib... [MAIN plain|core|widgets] [LABELS label...])
# One test executable per unit; GoogleTest cases are discovered one by one. MAIN picks the
# main(): plain GoogleTest, or one that first makes a QCoreApplication or a QApplication.
function(tunelet_add_test name)
    cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_MAIN)
        set(ARG_MAIN plain)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE
        ${ARG_LIBS} tunelet_test_support tunelet_test_main_${ARG_MAIN} GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        TUNELET_TEST_MIDI_DIR="${TUNELET_TEST_MIDI_DIR}"
        TUNELET_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
        TUNELET_ARTIFACTS_DIR="${PROJECT_BINARY_DIR}/artifacts")
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TUNELET_AUDIO_DRIVER=file;TUNELET_AUDIO_FILE=/dev/null"
                   LABELS "${ARG_LABELS}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# The outside MIDI test suite (MIT licence, kept with it) is one of the test fixtures.
set(TUNELET_TEST_MIDI_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures/test-midi-files"
    CACHE PATH "The folder of the outside MIDI test suite")
