# Fails when a folder of src/ includes one above it in the layer order, or a folder beside it.
# The order, lowest first; folders on one line are peers and include none of each other. A loop
# between folders, of any length, has an include that points up the order, so none can pass.
# main.cpp stands above everything. Inputs: ROOT (the src folder), FILES (every source), STAMP.
set(LAYERS
    "common"
    "platform"
    "store"
    "widgets"
    "appointments,contacts,help,medications,vitals"
    "records,reminders"
    "settings"
    "backup"
    "exports"
    "profiles"
    "app")

set(rank_of_)
set(rank 0)
foreach(layer ${LAYERS})
    string(REPLACE "," ";" peers "${layer}")
    foreach(folder ${peers})
        set(rank_of_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
endforeach()

set(problems)
file(GLOB entries RELATIVE "${ROOT}" "${ROOT}/*")
foreach(entry ${entries})
    if(IS_DIRECTORY "${ROOT}/${entry}" AND NOT DEFINED rank_of_${entry})
        list(APPEND problems "${entry}/ has no place in the layer order (cmake/check_include_graph.cmake)")
    endif()
endforeach()

foreach(file ${FILES})
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    if(NOT relative MATCHES "^([a-z_]+)/")
        continue()
    endif()
    set(from "${CMAKE_MATCH_1}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        if(NOT line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
            continue()
        endif()
        set(to "${CMAKE_MATCH_1}")
        if(to STREQUAL from OR NOT DEFINED rank_of_${to} OR NOT DEFINED rank_of_${from})
            continue()
        endif()
        if(rank_of_${to} GREATER rank_of_${from})
            list(APPEND problems "${relative} includes ${to}/, which is above ${from}/")
        elseif(rank_of_${to} EQUAL rank_of_${from})
            list(APPEND problems "${relative} includes ${to}/, which is beside ${from}/")
        endif()
    endforeach()
endforeach()
if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The folders include each other against the layering:\n  ${text}")
endif()
file(WRITE "${STAMP}" "ok\n")
