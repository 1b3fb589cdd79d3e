# cmake -DTS=<file.ts> -P check_translation.cmake: fails when the catalogue holds an entry that is
# not translated yet or whose text the program no longer has.
file(READ ${TS} content)
foreach(kind unfinished obsolete vanished)
    string(REGEX MATCHALL "type=.${kind}." found "${content}")
    list(LENGTH found count)
    if(count GREATER 0)
        message(FATAL_ERROR "${TS}: ${count} ${kind} entries; translate them or run "
                            "tools/update-translations.sh")
    endif()
endforeach()
