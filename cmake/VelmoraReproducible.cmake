# Two builds of one commit give the same bytes, whatever folder they run in
# and whenever they run.
#
# Time: the one moment that enters a binary (the DLL's PE time stamps, the
# date widl writes into the type library) is the commit's. SOURCE_DATE_EPOCH
# when the caller sets it (scripts/package.sh does, from the commit); else
# the time of the commit checked out; 0 in a tree that is no clone.
# Read at every configure: a build folder configured before a later commit
# keeps the earlier time until it is configured again.
#
# Paths: the sources are named relative to the tree (__FILE__, debug
# information), so the folder a clone sits in appears nowhere.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VELMORA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE VELMORA_SOURCE_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result
    ERROR_QUIET)
  if(NOT git_result EQUAL 0)
    set(VELMORA_SOURCE_DATE_EPOCH 0)
  endif()
endif()
if(NOT VELMORA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a count of seconds, not '${VELMORA_SOURCE_DATE_EPOCH}'")
endif()

if(WIN32)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
endif()

# widl writes the time it ran into a type library and takes no time from
# the environment: it runs under faketime with the clock stopped at the
# commit's time (an absolute date; "@" would let it run on, and a slow widl
# would write a later second), in UTC (the date is written as local time).
find_program(VELMORA_FAKETIME faketime)
if(VELMORA_FAKETIME)
  # string(TIMESTAMP) tells the time of SOURCE_DATE_EPOCH when that is set.
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${VELMORA_SOURCE_DATE_EPOCH})
  string(TIMESTAMP VELMORA_SOURCE_DATE "%Y-%m-%d %H:%M:%S" UTC)
  if(DEFINED saved_epoch AND NOT saved_epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(VELMORA_WIDL_TIME ${CMAKE_COMMAND} -E env TZ=UTC ${VELMORA_FAKETIME} -f "${VELMORA_SOURCE_DATE}")
else()
  set(VELMORA_WIDL_TIME "")
  if(WIN32)
    message(WARNING "faketime not found: the type library carries the time it was made, and the DLL differs from build to build")
  endif()
endif()

# velmora_reproducible_link(<target>)
#
# The linker takes the PE header's and the export table's time stamps from
# SOURCE_DATE_EPOCH, which it reads from its environment. A release build
# drops the symbols: they serve no user of the DLL, and the runtimes' debug
# information names the folders the runtimes were built in.
function(velmora_reproducible_link target)
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELMORA_SOURCE_DATE_EPOCH}")
  target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)
endfunction()
