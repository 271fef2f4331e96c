# The game's version is stated once, at the top of debian/changelog, where
# the package build must find it. A Debian revision ("1.7.5.8-1",
# "1.7.5.8-1~ppa1") belongs to the package, not to the game: the version is
# the upstream part before it.
function(tulka_changelog_version changelog out_var)
  file(STRINGS ${changelog} top LIMIT_COUNT 1)
  if(NOT top MATCHES "^tulka \\(([0-9]+(\\.[0-9]+)*)(-[0-9A-Za-z.+~]+)?\\) ")
    message(FATAL_ERROR "${changelog} must begin 'tulka (VERSION) ...' with a numeric VERSION, "
                        "and an optional Debian revision after a '-'; its first line is '${top}'")
  endif()
  set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The release's date, from the sign-off of the top entry (" -- NAME <MAIL>
# Fri, 11 Dec 2026 12:00:00 +0000"): `date_var` as 2026-12-11, `month_var`
# as "December 2026".
function(tulka_changelog_date changelog date_var month_var)
  file(STRINGS ${changelog} sign_off REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT sign_off MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "${changelog}: the top entry's sign-off '${sign_off}' gives no date")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(short_month ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(months January February March April May June July August September October November December)
  list(TRANSFORM months REPLACE "^(...).*" "\\1" OUTPUT_VARIABLE short_months)
  list(FIND short_months ${short_month} month)
  if(month EQUAL -1)
    message(FATAL_ERROR "${changelog}: the top entry's sign-off names no month: '${sign_off}'")
  endif()
  list(GET months ${month} month_name)
  math(EXPR month "${month} + 1")
  string(REGEX REPLACE "^(.)$" "0\\1" month ${month})
  string(REGEX REPLACE "^(.)$" "0\\1" day ${day})
  set(${date_var} ${year}-${month}-${day} PARENT_SCOPE)
  set(${month_var} "${month_name} ${year}" PARENT_SCOPE)
endfunction()
