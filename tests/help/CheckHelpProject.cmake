# The help project script on two small help folders: one whose links all
# reach their files (the project lists pages, sections and contexts), and one
# with a link to a missing page, a missing image and a link out of the help
# folder, which must fail naming each of them.
#
#   cmake -DSCRIPT=<HelpProject.cmake> -DFIXTURES=<folder> -DWORK=<scratch folder> -P CheckHelpProject.cmake

function(expect_contains text what)
  string(FIND "${text}" "${what}" at)
  if(at LESS 0)
    message(FATAL_ERROR "expected to find\n  ${what}\nin\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")

execute_process(COMMAND ${CMAKE_COMMAND} -DHELP_DIR=${FIXTURES}/good -DQHP=${WORK}/good/help.qhp -P ${SCRIPT}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the good help folder was refused:\n${errors}")
endif()
file(READ "${WORK}/good/help.qhp" qhp)
expect_contains("${qhp}" "<section title=\"Sample Help\" ref=\"index.html\">")
# A section opens its own part of the contents page.
expect_contains("${qhp}" "<section title=\"Commands\" ref=\"index.html#commands\">")
# Sorted by title within their section, with entities made XML.
expect_contains("${qhp}" "<section title=\"Pour 5 µL &amp; more\" ref=\"commands/pour.html\"/>
          <section title=\"Stir\" ref=\"commands/stir.html\"/>")
foreach(context 9002 9003)
  expect_contains("${qhp}" "id=\"${context}\" ref=\"commands/pour.html\"")
endforeach()
expect_contains("${qhp}" "<keyword name=\"Stir\" id=\"9004\" ref=\"commands/stir.html\"/>")
expect_contains("${qhp}" "<keyword name=\"volume [uL]\" ref=\"commands/pour.html\"/>")
expect_contains("${qhp}" "<file>style.css</file>")
if(NOT EXISTS "${WORK}/good/commands/stir.html")
  message(FATAL_ERROR "the pages were not copied beside the project")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DHELP_DIR=${FIXTURES}/broken -DQHP=${WORK}/broken/help.qhp -P ${SCRIPT}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "a help folder with broken links was accepted")
endif()
expect_contains("${errors}" "index.html: link \"windows/missing.html\" names a file that does not exist")
expect_contains("${errors}" "index.html: link \"images/missing.png\" names a file that does not exist")
expect_contains("${errors}" "index.html: link \"../outside.html\" leaves the help folder")
string(FIND "${errors}" "windows/run.html" at)
if(NOT at LESS 0)
  message(FATAL_ERROR "a link that reaches its page was reported:\n${errors}")
endif()
if(EXISTS "${WORK}/broken/help.qhp")
  message(FATAL_ERROR "a project was written for pages with broken links")
endif()
message(STATUS "help project checks passed")
