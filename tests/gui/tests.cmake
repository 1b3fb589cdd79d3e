# What the screen shows, once more at scale 2, where the fonts' pixel widths round differently.
if(TARGET tst_shown_values)
    add_test(NAME tst_shown_values_x2 COMMAND tst_shown_values)
    set_tests_properties(tst_shown_values_x2 PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;HOME=${CMAKE_CURRENT_BINARY_DIR}/home;LC_ALL=C.UTF-8")
endif()

# The walk in Japanese reads the catalogues the build makes, at scale 1 and again at scale 2.
if(TARGET tst_language)
    target_compile_definitions(tst_language PRIVATE ZORVAL_QM_DIR="${ZORVAL_QM_DIR}")
    add_dependencies(tst_language zorval_translations)
    add_test(NAME tst_language_x2 COMMAND tst_language everyWindowInJapanese)
    set_tests_properties(tst_language_x2 PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;HOME=${CMAKE_CURRENT_BINARY_DIR}/home;LC_ALL=C.UTF-8")
endif()

# The hand-off runs zorval-cli and a second zorval against the program under test.
if(TARGET tst_hand_off)
    target_compile_definitions(tst_hand_off PRIVATE ZORVAL_CLI="$<TARGET_FILE:zorval-cli>"
        ZORVAL_BIN="$<TARGET_FILE:zorval>" ZORVAL_QM_DIR="${ZORVAL_QM_DIR}")
    add_dependencies(tst_hand_off zorval-cli zorval)
endif()
