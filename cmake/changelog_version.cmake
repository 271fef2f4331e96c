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
