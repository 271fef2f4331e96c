cmake_minimum_required(VERSION 3.25)
# cmake -P: the version the build reads from the top line of debian/changelog,
# for each kind of first line, and the release's date from the top entry's
# sign-off; a line it can't read stops the configure.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/changelog_version.cmake)
set(dir ${CMAKE_CURRENT_BINARY_DIR}/changelog_version_test)
file(MAKE_DIRECTORY ${dir})

# first line | version, or FAIL (no ";" here: it would split the row)
set(cases
    "tulka (1.7.5.8) unstable|1.7.5.8"
    "tulka (1.7.5.8-1) unstable|1.7.5.8"
    "tulka (1.7.5.8-1~ppa1) jammy|1.7.5.8"
    "tulka (2.0-0ubuntu1+b2) noble|2.0"
    "tulka (12) unstable|12"
    "tulka (1.7.5.8~rc1) unstable|FAIL"
    "tulka (1.7.5.8-) unstable|FAIL"
    "tulka (v1.7) unstable|FAIL"
    "other (1.7.5.8) unstable|FAIL"
    "  * an entry with no heading|FAIL")
set(failures 0)

# check_cases(CHANGELOG_TEMPLATE CALL PRINTED): for each case "line|expected",
# writes a changelog with the line in place of @line@, reads it with CALL in a
# cmake of its own (a line that can't be read ends it) and compares what
# PRINTED prints with the expected text.
function(check_cases template call printed)
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 line)
    list(GET fields 1 expected)
    string(CONFIGURE "${template}" changelog @ONLY)
    file(WRITE ${dir}/changelog "${changelog}")
    file(WRITE ${dir}/read.cmake "include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../cmake/changelog_version.cmake)\n"
                                 "${call}\nmessage(\"${printed}\")\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -P ${dir}/read.cmake RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE got ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      set(got FAIL)
    endif()
    if(got STREQUAL expected)
      message(STATUS "ok: '${line}' -> ${got}")
    else()
      message(STATUS "WRONG: '${line}' -> '${got}', expected ${expected}")
      math(EXPR failures "${failures} + 1")
      set(failures ${failures} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
check_cases("@line@\n\n  * An entry.\n" "tulka_changelog_version(${dir}/changelog v)" "\${v}")

# The release's date from the top entry's sign-off: sign-off line | date and
# month, or FAIL.
set(cases
    " -- A <a@b.c>  Fri, 11 Dec 2026 12:00:00 +0000|2026-12-11 December 2026"
    " -- A <a@b.c>  Mon, 1 Feb 2027 09:30:00 +0100|2027-02-01 February 2027"
    " -- A <a@b.c>  Mon, 01 Mar 2027 09:30:00 +0100|2027-03-01 March 2027"
    " -- A <a@b.c>  Mon, 1 Foo 2027 09:30:00 +0100|FAIL"
    " -- A <a@b.c>  1 Feb 2027|FAIL"
    "  * no sign-off at all|FAIL")
check_cases("tulka (1.7.5.8) unstable; urgency=medium\n\n  * An entry.\n\n@line@\n"
            "tulka_changelog_date(${dir}/changelog d m)" "\${d} \${m}")

file(REMOVE_RECURSE ${dir})
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} changelog lines read wrongly")
endif()
