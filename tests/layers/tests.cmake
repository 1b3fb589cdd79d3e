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

# The include graph of store/, commands/, ui/ and app/, a header and its source as one unit: no
# circle, no include from a lower layer into a higher one, no window including another window.
# The second test plants each fault in a small tree and expects the check to find all of them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers_include_graph
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/layers/include_graph.py
            ${PROJECT_SOURCE_DIR})
add_test(NAME layers_include_graph_finds_faults
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/layers/include_graph.py --self-test)

# The store words no sentence a user reads: no translation call or context, no prose in its
# string literals. The second test plants each fault in a small tree and expects all found.
add_test(NAME layers_store_composes_no_sentence
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/layers/store_sentences.py
            ${PROJECT_SOURCE_DIR})
add_test(NAME layers_store_composes_no_sentence_finds_faults
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/layers/store_sentences.py
            --self-test)
