# Lists examples/colours.prg with atkel -l and tokenises examples/colours.bas; fails unless each
# gives the other file, byte for byte.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${ATKEL} -l -o ${OUT}/colours.bas ${SRC}/colours.prg
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "atkel -l failed on examples/colours.prg: ${rc}")
endif()
execute_process(COMMAND ${emulator} ${ATKEL} -o ${OUT}/colours.prg ${SRC}/colours.bas
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "atkel failed on examples/colours.bas: ${rc}")
endif()
foreach(name colours.bas colours.prg)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SRC}/${name} ${OUT}/${name}
                    RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
        message(FATAL_ERROR "examples/colours.prg and examples/colours.bas do not turn into each other (${name} differs)")
    endif()
endforeach()
