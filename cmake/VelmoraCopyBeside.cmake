# Programs that start or load another of our binaries look for it in their
# own folder: the target program, the built DLL, the benchmarks' idle program.
#
#   velmora_copy_beside(<consumer> <producer>)
#
# keeps a copy of <producer>'s file beside <consumer>'s, made again whenever
# <producer> is rebuilt. A POST_BUILD copy on the consumer would not do: it
# runs only when the consumer itself is linked, so changing only the producer
# left the old copy in place and the tests ran against it.
function(velmora_copy_beside consumer producer)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${consumer}.${producer}.copied)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${producer}> $<TARGET_FILE_DIR:${consumer}>
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${producer}
    VERBATIM)
  add_custom_target(${consumer}.${producer}.copy DEPENDS ${stamp})
  add_dependencies(${consumer} ${consumer}.${producer}.copy)
endfunction()
