# The accessibility walk: every window on the accessibility bus of a private session, under Xvfb.
# The walk needs the system's Python, where python3-pyatspi is installed.
add_executable(a11y_windows ${CMAKE_CURRENT_LIST_DIR}/a11y_windows.cpp)
target_link_libraries(a11y_windows PRIVATE zorval_app Qt6::Test)
target_include_directories(a11y_windows PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR}/gui)
find_program(ZORVAL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(ZORVAL_SYSTEM_PYTHON)
    add_test(NAME a11y_walk
             COMMAND ${ZORVAL_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/walk.py
                     $<TARGET_FILE:a11y_windows>)
    set_tests_properties(a11y_walk PROPERTIES
        SKIP_RETURN_CODE 77
        TIMEOUT 150
        ENVIRONMENT "HOME=${CMAKE_CURRENT_BINARY_DIR}/home;LC_ALL=C.UTF-8")
endif()
