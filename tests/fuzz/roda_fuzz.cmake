# Writes the seed corpus and runs the DBF fuzzer on it for SEGUNDOS seconds; any crash,
# sanitizer report or time-out of one input fails the test.
file(REMOVE_RECURSE ${PASTA})
file(MAKE_DIRECTORY ${PASTA}/sementes ${PASTA}/trabalho)
execute_process(COMMAND ${SEMENTE} ${PASTA}/sementes RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "seed writer failed: ${rc}")
endif()
execute_process(
  COMMAND ${FUZZ} -max_total_time=${SEGUNDOS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${PASTA}/ ${PASTA}/trabalho ${PASTA}/sementes
  WORKING_DIRECTORY ${PASTA}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${rc}); the input is in ${PASTA}")
endif()
