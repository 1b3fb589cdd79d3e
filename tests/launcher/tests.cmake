# The menu launcher's first start: seeding the working folder, links in it, launchers at once.
add_test(NAME launcher_first_start
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/launcher_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(launcher_first_start PROPERTIES TIMEOUT 60 ENVIRONMENT "LC_ALL=C.UTF-8")
