# The command line: --help and --version answer without a display.
add_test(NAME cli_help_version
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/help_version.sh $<TARGET_FILE:zorval>
                 ${PROJECT_VERSION})
