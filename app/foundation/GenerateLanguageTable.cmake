# cmake -DINPUT=iso_639-2.json -DOUTPUT=LanguageRows.inc -P GenerateLanguageTable.cmake
#
# Writes the rows of the language table (name, three-letter code, two-letter
# code) as C initialisers, from the ISO 639-2 list of Debian's iso-codes.
# Row rules:
#   - rows in the alphabetical order of the English names (case-insensitive);
#   - a language with several names ("Dutch; Flemish") has a row under each
#     name: that name first, then the others in their order ("Flemish;
#     Dutch"). A row under a further name carries the two-letter code only
#     when it sorts after the row of the first name, so that the first row
#     with a two-letter code always names the language by its first name
#     (es gives Spanish, not Castilian);
#   - the three-letter code is the bibliographic one where the list has both;
#     the terminology code follows in a row of its own with an empty name;
#   - German reads "Deutsch";
#   - names are written in Windows-1252 (octal escapes), so the source stays
#     ASCII;
#   - a last row, empty in all three columns, ends the table.
cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "ISO 639-2 list '${INPUT}' not found: run tools/setup (package iso-codes)")
endif()
file(READ "${INPUT}" json)
string(JSON count LENGTH "${json}" "639-2")

# Names hold ";" (the list separator of CMake); they travel as ":" (which no
# name holds) and are restored when written.
set(keys)
set(index 0)
string(ASCII 1 low)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" "639-2" ${i} "name")
  string(JSON code3 GET "${json}" "639-2" ${i} "alpha_3")
  string(JSON code2 ERROR_VARIABLE no2 GET "${json}" "639-2" ${i} "alpha_2")
  if(no2)
    set(code2 "")
  endif()
  string(JSON biblio ERROR_VARIABLE noB GET "${json}" "639-2" ${i} "bibliographic")
  set(terminology "")
  if(NOT noB)
    set(terminology "${code3}")
    set(code3 "${biblio}")
  endif()
  if(name MATCHES ":")
    message(FATAL_ERROR "unexpected ':' in language name '${name}'")
  endif()
  string(REPLACE "; " ":" names "${name}")
  string(REPLACE ":" ";" names "${names}")
  list(GET names 0 first)
  string(TOLOWER "${first}" firstKey)
  list(LENGTH names n)
  math(EXPR nlast "${n} - 1")
  foreach(j RANGE ${nlast})
    list(GET names ${j} head)
    set(others ${names})
    list(REMOVE_AT others ${j})
    set(rowName "${head}")
    foreach(o IN LISTS others)
      string(APPEND rowName ": ${o}")
    endforeach()
    string(TOLOWER "${head}" headKey)
    set(rowCode2 "${code2}")
    set(rowTerm "")
    if(j EQUAL 0)
      set(rowTerm "${terminology}")
    elseif(NOT headKey STRGREATER firstKey)
      set(rowCode2 "")
    endif()
    # Sort key, a separator below every character of a name (so "English"
    # comes before "English, Middle"), the index (keeps equal names
    # stable), then the row.
    string(TOLOWER "${rowName}" key)
    string(LENGTH "0000${index}" len)
    math(EXPR start "${len} - 4")
    string(SUBSTRING "0000${index}" ${start} 4 padded)
    list(APPEND keys "${key}${low}${padded}|${rowName}|${code3}|${rowCode2}|${rowTerm}")
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()
list(SORT keys COMPARE STRING)

# UTF-8 of U+00A0..U+00FF -> Windows-1252 (the same code points) as octal.
set(latin1)
foreach(cp RANGE 160 255)
  if(cp LESS 192)
    set(lead 194)
    math(EXPR trail "${cp}")
  else()
    set(lead 195)
    math(EXPR trail "${cp} - 64")
  endif()
  string(ASCII ${lead} ${trail} utf8)
  math(EXPR o1 "${cp} / 64")
  math(EXPR o2 "(${cp} / 8) % 8")
  math(EXPR o3 "${cp} % 8")
  list(APPEND latin1 "${utf8}=\\${o1}${o2}${o3}")
endforeach()

function(to_c_literal text out)
  foreach(pair IN LISTS latin1)
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} from)
    math(EXPR rest "${eq} + 1")
    string(SUBSTRING "${pair}" ${rest} -1 to)
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  string(REGEX MATCH "[^ -~]" other "${text}")
  if(other)
    message(FATAL_ERROR "language name '${text}' has a character outside Windows-1252's Latin-1 range")
  endif()
  string(REPLACE ":" ";" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(body "// Generated from ${INPUT} by GenerateLanguageTable.cmake: do not edit.\n")
set(rows 0)
foreach(entry IN LISTS keys)
  string(REPLACE "${low}" "|" entry "${entry}")
  string(REPLACE "|" ";" f "${entry}")
  list(GET f 2 rowName)
  list(GET f 3 code3)
  list(GET f 4 code2)
  list(GET f 5 term)
  if(rowName STREQUAL "German")
    set(rowName "Deutsch")
  endif()
  to_c_literal("${rowName}" lit)
  string(APPEND body "{${lit}, \"${code3}\", \"${code2}\"},\n")
  math(EXPR rows "${rows} + 1")
  if(NOT term STREQUAL "")
    string(APPEND body "{\"\", \"${term}\", \"${code2}\"},\n")
    math(EXPR rows "${rows} + 1")
  endif()
endforeach()
string(APPEND body "{\"\", \"\", \"\"},\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
