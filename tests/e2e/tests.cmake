# The end-to-end run: the built program under Xvfb, driven by xdotool key events.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
    add_test(NAME e2e_records
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/records_run.py
                     $<TARGET_FILE:zorval>)
    set_tests_properties(e2e_records PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 90
        ENVIRONMENT "HOME=${CMAKE_CURRENT_BINARY_DIR}/home;LC_ALL=C.UTF-8")
    # CHECK LINKS against an HTTP server the script runs on 127.0.0.1.
    add_test(NAME e2e_links
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/links_run.py
                     $<TARGET_FILE:zorval>)
    set_tests_properties(e2e_links PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 90
        ENVIRONMENT "HOME=${CMAKE_CURRENT_BINARY_DIR}/home;LC_ALL=C.UTF-8")
endif()
