# Installs the build into a temporary root and starts the installed copy from its menu entry's
# launcher under Xvfb. It needs the whole build, so it runs the installed files, not targets.
add_test(NAME install
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(install PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                     ENVIRONMENT "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8")
