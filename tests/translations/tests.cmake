# Every text of the code is in each catalogue, translated, and the catalogues hold no other.
add_test(NAME translations_in_step
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/catalogue_in_step.sh ${ZORVAL_LUPDATE} ${PROJECT_SOURCE_DIR})
