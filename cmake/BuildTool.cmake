# ks_build_tool(name SOURCES ... [HEADERS ...] [INCLUDES ...]): a program that the
# build runs to make a file, from sources named from the project's root (the tools
# live in tools/). Sets <name>_COMMAND, which runs it, and <name>_DEPENDS, which a
# command that runs it depends on. A cross build cannot run the programs it makes,
# so there the build machine's own compiler makes the tool.
function(ks_build_tool name)
  cmake_parse_arguments(T "" "" "SOURCES;HEADERS;INCLUDES" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
  list(TRANSFORM T_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)
  if(CMAKE_CROSSCOMPILING)
    find_program(KS_BUILD_MACHINE_CXX NAMES c++ g++ clang++ REQUIRED)
    set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
    list(TRANSFORM T_INCLUDES PREPEND -isystem)
    add_custom_command(OUTPUT ${program}
                       COMMAND ${KS_BUILD_MACHINE_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}
                               ${T_INCLUDES} ${T_SOURCES} -o ${program}
                       DEPENDS ${T_SOURCES} ${T_HEADERS}
                       COMMENT "Building ${name} for the build machine"
                       VERBATIM)
    set(${name}_COMMAND ${program} PARENT_SCOPE)
    set(${name}_DEPENDS ${program} PARENT_SCOPE)
  else()
    add_executable(${name} ${T_SOURCES})
    target_include_directories(${name} SYSTEM PRIVATE ${T_INCLUDES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(${name}_COMMAND ${name} PARENT_SCOPE)
    set(${name}_DEPENDS ${name} PARENT_SCOPE)
  endif()
endfunction()

