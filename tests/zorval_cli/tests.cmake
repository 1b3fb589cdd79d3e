# zorval-cli run as a separate process against temporary working folders.
zorval_add_test(tst_cli zorval_commands ${CMAKE_CURRENT_LIST_DIR}/tst_cli.cpp)
target_link_libraries(tst_cli PRIVATE Qt6::Network)
target_compile_definitions(tst_cli PRIVATE ZORVAL_CLI="$<TARGET_FILE:zorval-cli>")
add_dependencies(tst_cli zorval-cli)

add_test(NAME cli_completion COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completion_test.sh
    ${PROJECT_SOURCE_DIR}/packaging/bash-completion/zorval-cli)

# zorval-cli's slot reader itself, on files that fail under it.
zorval_add_test(tst_slot_reader zorval_commands ${CMAKE_CURRENT_LIST_DIR}/tst_slot_reader.cpp
    ${PROJECT_SOURCE_DIR}/cli/cli_output.cpp)
