# Writes the Qt help project of the help pages and checks their links.
#
#   cmake -DHELP_DIR=<help folder> -DQHP=<output .qhp> -P HelpProject.cmake
#
# Every file under HELP_DIR is copied beside QHP (the folder is emptied
# first, so a page taken away is gone from the help too) and goes into the
# project. Each HTML page names in
# its <head>:
#   <title>...</title>
#   <meta name="orbelle-help-section" content="Commands|Windows|Add-ins|Getting started|Reference">
#   <meta name="orbelle-help-context" content="9002,9003">   (the help contexts it is the topic of)
#   <meta name="orbelle-help-module" content="OBPCalibrateZ">  (the plug-in modules it is the topic of)
#   <meta name="keywords" content="aspirate, volume">        (index entries)
# index.html is the root of the table of contents; the other pages are grouped
# by section and sorted by title. A section opens its own part of index.html,
# the element whose id is the section's name in lower case with dashes
# ("getting-started", "add-ins"), else its first page. Each help context becomes a keyword whose
# identifier is the context number, which is how the program finds the topic.
#
# The script fails, listing them all, when a page links (href or src) to a
# file of the help folder that does not exist, when a link leaves the help
# folder, or when two pages claim one help context.

cmake_minimum_required(VERSION 3.25)

if(NOT HELP_DIR OR NOT QHP)
  message(FATAL_ERROR "HelpProject.cmake needs -DHELP_DIR=... and -DQHP=...")
endif()
get_filename_component(HELP_DIR "${HELP_DIR}" ABSOLUTE)

# Characters no page holds, to stand in for list separators and brackets.
foreach(i RANGE 1 5)
  string(ASCII ${i} C${i})
endforeach()

set(ORBELLE_HELP_NAMESPACE "org.orbelle.help")
set(ORBELLE_HELP_SECTIONS "Getting started" "Commands" "Windows" "Add-ins" "Reference")

# Text of a title or keyword as XML character data: the HTML entities that
# XML does not know are turned into their characters, bare ampersands and
# angle brackets escaped.
function(help_xml_text out text)
  set(entities "nbsp| " "micro|µ" "deg|°" "plusmn|±" "times|×" "ndash|–" "mdash|—" "hellip|…" "rsquo|’"
               "lsquo|‘" "rdquo|”" "ldquo|“" "le|≤" "ge|≥" "middot|·" "copy|©" "reg|®" "trade|™" "rarr|→")
  foreach(pair IN LISTS entities)
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 char)
    string(REPLACE "&${name};" "${char}" text "${text}")
  endforeach()
  # Ampersands that do not start a known XML entity or a character reference.
  string(REGEX REPLACE "&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);" "${C1}\\1;" text "${text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "${C1}" "&" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The value of attribute `attr` of one tag ("" when it has none).
function(help_attribute out tag attr)
  set(value "")
  if(tag MATCHES "[ \t\r\n]${attr}[ \t\r\n]*=[ \t\r\n]*\"([^\"]*)\"")
    set(value "${CMAKE_MATCH_1}")
  elseif(tag MATCHES "[ \t\r\n]${attr}[ \t\r\n]*=[ \t\r\n]*'([^']*)'")
    set(value "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE help_files LIST_DIRECTORIES false RELATIVE "${HELP_DIR}" "${HELP_DIR}/*")
list(SORT help_files)
# Editor back-ups and hidden files are not part of the help.
list(FILTER help_files EXCLUDE REGEX "(^|/)\\.|~$|\\.qhp$|\\.qhcp$")

set(problems "")
set(claimed_contexts "")
set(keywords_xml "")
foreach(section IN LISTS ORBELLE_HELP_SECTIONS)
  string(MAKE_C_IDENTIFIER "${section}" id)
  set(section_${id} "")
endforeach()
set(index_title "Orbelle Help")
set(has_index FALSE)
set(index_ids "")

foreach(page IN LISTS help_files)
  if(NOT page MATCHES "\\.html?$")
    continue()
  endif()
  file(READ "${HELP_DIR}/${page}" text)
  # List separators and brackets in the page would split or join the lists
  # that the matches below produce.
  string(REPLACE ";" "${C2}" text "${text}")
  string(REPLACE "[" "${C3}" text "${text}")
  string(REPLACE "]" "${C4}" text "${text}")
  # Comments may mention links that are not there.
  string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" text "${text}")

  set(title "")
  if(text MATCHES "<[tT][iI][tT][lL][eE][^>]*>([^<]*)</[tT][iI][tT][lL][eE]>")
    set(title "${CMAKE_MATCH_1}")
  endif()
  string(REPLACE "${C2}" ";" title "${title}")
  string(REPLACE "${C3}" "[" title "${title}")
  string(REPLACE "${C4}" "]" title "${title}")
  help_xml_text(title "${title}")
  if(title STREQUAL "")
    list(APPEND problems "${page}: no <title>")
    set(title "${page}")
  endif()

  set(section "")
  set(contexts "")
  set(modules "")
  set(keywords "")
  string(REGEX MATCHALL "<[mM][eE][tT][aA][^>]*>" metas "${text}")
  foreach(meta IN LISTS metas)
    help_attribute(name "${meta}" "name")
    help_attribute(content "${meta}" "content")
    string(REPLACE "${C2}" ";" content "${content}")
    string(REPLACE "${C3}" "[" content "${content}")
    string(REPLACE "${C4}" "]" content "${content}")
    string(TOLOWER "${name}" name)
    if(name STREQUAL "orbelle-help-section")
      string(STRIP "${content}" section)
    elseif(name STREQUAL "orbelle-help-context")
      string(REPLACE "," ";" contexts "${content}")
    elseif(name STREQUAL "orbelle-help-module")
      string(REPLACE "," ";" modules "${content}")
    elseif(name STREQUAL "keywords")
      string(REPLACE ";" "," content "${content}")
      string(REPLACE "," ";" keywords "${content}")
    endif()
  endforeach()

  # Links to files of the help folder must reach one.
  get_filename_component(page_dir "${HELP_DIR}/${page}" DIRECTORY)
  string(REGEX MATCHALL "[ \t\r\n](href|src|HREF|SRC)[ \t\r\n]*=[ \t\r\n]*(\"[^\"]*\"|'[^']*')" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^[^=]*=[ \t\r\n]*[\"']" "" target "${link}")
    string(REGEX REPLACE "[\"']$" "" target "${target}")
    string(REPLACE "${C2}" ";" target "${target}")
    string(REPLACE "${C3}" "[" target "${target}")
    string(REPLACE "${C4}" "]" target "${target}")
    string(STRIP "${target}" target)
    # Other schemes (https:, mailto:) and anchors of the same page are not files.
    if(target MATCHES "^[a-zA-Z][a-zA-Z0-9+.-]*:" OR target MATCHES "^#" OR target STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[#?].*$" "" path "${target}")
    string(REPLACE "%20" " " path "${path}")
    if(path MATCHES "^/")
      list(APPEND problems "${page}: link \"${target}\" is not relative to the page")
      continue()
    endif()
    get_filename_component(resolved "${page_dir}/${path}" ABSOLUTE)
    string(LENGTH "${HELP_DIR}/" prefix_length)
    string(SUBSTRING "${resolved}/" 0 ${prefix_length} prefix)
    if(NOT prefix STREQUAL "${HELP_DIR}/")
      list(APPEND problems "${page}: link \"${target}\" leaves the help folder")
    elseif(NOT EXISTS "${resolved}" OR IS_DIRECTORY "${resolved}")
      list(APPEND problems "${page}: link \"${target}\" names a file that does not exist")
    endif()
  endforeach()

  foreach(context IN LISTS contexts)
    string(STRIP "${context}" context)
    if(context STREQUAL "")
      continue()
    endif()
    if(NOT context MATCHES "^-?[0-9]+$")
      list(APPEND problems "${page}: help context \"${context}\" is not a number")
      continue()
    endif()
    if(DEFINED context_page_${context})
      list(APPEND problems "${page}: help context ${context} is already the topic of ${context_page_${context}}")
      continue()
    endif()
    set(context_page_${context} "${page}")
    string(APPEND keywords_xml "      <keyword name=\"${title}\" id=\"${context}\" ref=\"${page}\"/>\n")
  endforeach()
  # Add-in tools share context numbers with commands (each tool had a help
  # file of its own) and some commands have none, so a plug-in's page is also
  # found by its module's name.
  foreach(module IN LISTS modules)
    string(STRIP "${module}" module)
    if(module STREQUAL "")
      continue()
    endif()
    if(NOT module MATCHES "^[A-Za-z0-9_]+$")
      list(APPEND problems "${page}: module \"${module}\" is not a module name")
      continue()
    endif()
    string(TOLOWER "${module}" module_key)
    if(DEFINED module_page_${module_key})
      list(APPEND problems "${page}: module ${module} is already the topic of ${module_page_${module_key}}")
      continue()
    endif()
    set(module_page_${module_key} "${page}")
    string(APPEND keywords_xml "      <keyword name=\"${title}\" id=\"module:${module_key}\" ref=\"${page}\"/>\n")
  endforeach()
  foreach(keyword IN LISTS keywords)
    help_xml_text(keyword "${keyword}")
    if(NOT keyword STREQUAL "")
      string(APPEND keywords_xml "      <keyword name=\"${keyword}\" ref=\"${page}\"/>\n")
    endif()
  endforeach()

  if(page STREQUAL "index.html")
    set(has_index TRUE)
    set(index_title "${title}")
    string(REGEX MATCHALL "[ \t\r\n](id|ID)[ \t\r\n]*=[ \t\r\n]*\"[^\"]*\"" id_attributes "${text}")
    set(index_ids "")
    foreach(attribute IN LISTS id_attributes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\"$" "\\1" anchor "${attribute}")
      list(APPEND index_ids "${anchor}")
    endforeach()
    continue()
  endif()
  if(section STREQUAL "")
    set(section "Reference")
  endif()
  list(FIND ORBELLE_HELP_SECTIONS "${section}" known)
  if(known LESS 0)
    list(APPEND problems "${page}: unknown help section \"${section}\"")
    set(section "Reference")
  endif()
  string(MAKE_C_IDENTIFIER "${section}" id)
  # Sorted by title: the key leads, the page follows a separator.
  string(TOLOWER "${title}" sort_key)
  set(entry "${sort_key}${C5}${title}${C5}${page}")
  string(REPLACE ";" "${C2}" entry "${entry}")
  list(APPEND section_${id} "${entry}")
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "The help pages in ${HELP_DIR} have problems:\n  ${listed}\n")
endif()

set(toc "")
set(root_ref "index.html")
if(NOT has_index)
  set(root_ref "")
endif()
foreach(section IN LISTS ORBELLE_HELP_SECTIONS)
  string(MAKE_C_IDENTIFIER "${section}" id)
  if(NOT section_${id})
    continue()
  endif()
  list(SORT section_${id})
  list(GET section_${id} 0 first)
  string(REPLACE "${C5}" ";" first "${first}")
  list(GET first 2 first_ref)
  string(REPLACE "${C2}" ";" first_ref "${first_ref}")
  # A group opens its own part of the contents page, so that one click on
  # it shows the group (the top of the contents page would show nothing
  # new); without one, its first page.
  string(TOLOWER "${section}" anchor)
  string(REGEX REPLACE "[^a-z0-9]+" "-" anchor "${anchor}")
  if(has_index AND anchor IN_LIST index_ids)
    set(first_ref "index.html#${anchor}")
  endif()
  string(APPEND toc "        <section title=\"${section}\" ref=\"${first_ref}\">\n")
  foreach(entry IN LISTS section_${id})
    string(REPLACE "${C5}" ";" parts "${entry}")
    list(GET parts 1 title)
    list(GET parts 2 page)
    string(REPLACE "${C2}" ";" title "${title}")
    string(REPLACE "${C2}" ";" page "${page}")
    string(APPEND toc "          <section title=\"${title}\" ref=\"${page}\"/>\n")
  endforeach()
  string(APPEND toc "        </section>\n")
endforeach()

set(files_xml "")
foreach(file IN LISTS help_files)
  string(REPLACE "&" "&amp;" file "${file}")
  string(APPEND files_xml "      <file>${file}</file>\n")
endforeach()

set(qhp "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<QtHelpProject version=\"1.0\">
  <namespace>${ORBELLE_HELP_NAMESPACE}</namespace>
  <virtualFolder>doc</virtualFolder>
  <filterSection>
    <toc>
      <section title=\"${index_title}\" ref=\"${root_ref}\">
${toc}      </section>
    </toc>
    <keywords>
${keywords_xml}    </keywords>
    <files>
${files_xml}    </files>
  </filterSection>
</QtHelpProject>
")
get_filename_component(stage "${QHP}" DIRECTORY)
if(stage STREQUAL HELP_DIR)
  message(FATAL_ERROR "The help project is written beside a copy of the pages, not into ${HELP_DIR}")
endif()
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
foreach(file IN LISTS help_files)
  get_filename_component(dir "${stage}/${file}" DIRECTORY)
  file(COPY "${HELP_DIR}/${file}" DESTINATION "${dir}")
endforeach()
file(WRITE "${QHP}" "${qhp}")
