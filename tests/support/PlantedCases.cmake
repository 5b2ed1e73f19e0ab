# A tree check is seen to fail: each planted case is one line in a file of an otherwise empty
# tree, and the check is run on that tree alone. Shared by the checks' "planted" tests.
#
#   judge_planted_cases(CHECKER <check script> WORK_DIR <scratch folder>
#                       CHECK <what the messages call the check> HOLDS <what it prints when it passes>
#                       [LINE_END <text written after each planted line>]
#                       CASES <file|line|verdict>...)
#
# A verdict is "holds" (the check passes and prints HOLDS), "refused" (it fails and names
# "<file>: <line>") or the words of a reason (it fails, names "<file>: <line> (" and gives
# them). Fails with every case the check misjudged, with what the check printed.
function(judge_planted_cases)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "CHECKER;WORK_DIR;CHECK;HOLDS;LINE_END" "CASES")
  set(wrong "")
  set(index 0)
  foreach(entry IN LISTS arg_CASES)
    math(EXPR index "${index} + 1")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 planted)
    list(GET parts 1 written)
    list(GET parts 2 verdict)
    set(tree "${arg_WORK_DIR}/planted-${index}")
    file(REMOVE_RECURSE "${tree}")
    file(WRITE "${tree}/${planted}" "// Planted.\n${written}${arg_LINE_END}\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${arg_CHECKER}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(STRIP "${written}" line)
    if(verdict STREQUAL "holds")
      if(NOT result EQUAL 0 OR NOT output MATCHES "${arg_HOLDS}")
        list(APPEND wrong "${planted}: ${line} was refused:\n${output}")
      endif()
    else()
      # The failure must name the planted line (and the rule), not come from anything else.
      set(named "${planted}: ${line}")
      set(reason "")
      if(NOT verdict STREQUAL "refused")
        string(APPEND named " (")
        set(reason "${verdict}")
      endif()
      string(FIND "${output}" "${named}" at)
      string(FIND "${output}" "${reason}" gave)
      if(result EQUAL 0 OR at EQUAL -1 OR gave EQUAL -1)
        list(APPEND wrong "${planted}: ${line} was not refused for \"${verdict}\":\n${output}")
      endif()
    endif()
    file(REMOVE_RECURSE "${tree}")
  endforeach()

  if(wrong)
    list(JOIN wrong "\n" text)
    message(FATAL_ERROR "The ${arg_CHECK} misjudged planted lines:\n${text}")
  endif()
  message(STATUS "The ${arg_CHECK} judged every planted line (${index} cases)")
endfunction()
