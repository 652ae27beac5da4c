# quellin_generate_tables: included by the folders that compile generated tables (the tool itself is
# defined in Tools/TableGenerator, which CMake reaches later; target names resolve at the end).
include_guard(GLOBAL)

# quellin_generate_tables(<target> PREFIX <P> SCHEMA <file> CONTRACT <file> CSV_DIR <dir> [TESTS_ONLY])
# Runs the generator when any source changes and adds the generated sources to <target>.
function(quellin_generate_tables target)
  cmake_parse_arguments(Q "TESTS_ONLY" "PREFIX;SCHEMA;CONTRACT;CSV_DIR" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/Generated)
  set(outputs ${out}/${Q_PREFIX}Names.h ${out}/${Q_PREFIX}Tables.h ${out}/${Q_PREFIX}Tables.cpp
              ${out}/${Q_PREFIX}Cells.cpp)
  file(GLOB csvs CONFIGURE_DEPENDS ${Q_CSV_DIR}/*.csv)
  set(flags)
  if(Q_TESTS_ONLY)
    set(flags --tests-only)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND quellin-tablegen --schema ${Q_SCHEMA} --contract ${Q_CONTRACT} --csv-dir ${Q_CSV_DIR}
            --out ${out} --prefix ${Q_PREFIX} ${flags}
    DEPENDS quellin-tablegen ${Q_SCHEMA} ${Q_CONTRACT} ${csvs}
    COMMENT "Generating the ${Q_PREFIX} data tables"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

