# What the screen shows, once more at scale 2, where the fonts' pixel widths round differently.
if(TARGET tst_shown_values)
    add_test(NAME tst_shown_values_x2 COMMAND tst_shown_values)
    set_tests_properties(tst_shown_values_x2 PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;HOME=${CMAKE_CURRENT_BINARY_DIR}/home;LC_ALL=C.UTF-8")
endif()
