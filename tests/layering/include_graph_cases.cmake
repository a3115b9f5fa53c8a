# The include check on small trees: a tree that keeps the order passes; an include up the
# order, a three-folder loop, two peers including each other and a folder with no place fail.
# Inputs: CHECK (the check script), WORK (a scratch folder).
function(tree_fails name expected)
    set(root "${WORK}/${name}")
    file(REMOVE_RECURSE "${root}")
    set(files)
    foreach(pair ${ARGN})
        string(REPLACE ">" ";" parts "${pair}")
        list(GET parts 0 from)
        list(GET parts 1 to)
        file(APPEND "${root}/${from}/a.h" "#include \"${to}/a.h\"\n")
        file(APPEND "${root}/${to}/a.h" "")
        list(APPEND files "${root}/${from}/a.h" "${root}/${to}/a.h")
    endforeach()
    list(REMOVE_DUPLICATES files)
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} "-DFILES=${files}"
                    -DSTAMP=${root}/stamp -P ${CHECK}
                    RESULT_VARIABLE status ERROR_VARIABLE said)
    if(expected AND status EQUAL 0)
        message(SEND_ERROR "${name}: passed, but should have failed")
    elseif(NOT expected AND NOT status EQUAL 0)
        message(SEND_ERROR "${name}: failed, but should have passed:\n${said}")
    endif()
endfunction()

tree_fails(in_order FALSE "app>profiles" "profiles>backup" "backup>store" "store>common"
           "records>vitals")
tree_fails(upward TRUE "store>widgets")
tree_fails(three_folder_loop TRUE "records>medications" "medications>settings" "settings>records")
tree_fails(peers TRUE "records>reminders")
tree_fails(unplaced TRUE "gadgets>common")
