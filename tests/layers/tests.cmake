# The store and the command layer are Qt Core only: a widgets or GUI include fails their own
# build. Each test compiles a probe with one library's include path and expects the guard's error
# (not merely any failure, such as a header that is not found).
foreach(lib IN ITEMS zorval_store zorval_commands)
    foreach(header IN ITEMS QtWidgets/QWidget QtGui/QColor)
        string(REPLACE "/" "_" probe ${header})
        add_test(NAME layers_${lib}_${probe}
            COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
                "-DZORVAL_PROBE_HEADER=<${header}>"
                "-I$<JOIN:$<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>,;-I>"
                "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
                ${CMAKE_CURRENT_SOURCE_DIR}/layers/widgets_probe.cpp
            COMMAND_EXPAND_LISTS)
        set_tests_properties(layers_${lib}_${probe} PROPERTIES
            PASS_REGULAR_EXPRESSION "Qt Core only: the store and the command layer never include")
    endforeach()
endforeach()
