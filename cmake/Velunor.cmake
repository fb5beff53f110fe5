# Shared helpers for the per-folder targets.

set(VELUNOR_WARNINGS -Wall -Wextra)

# velunor_library(NAME <folder-name> [DEPS targets...] [EXTRA_SOURCES files...])
# One static library per source folder: every .cpp in the folder (not its sub-folders) is compiled into
# velunor_<name>, aliased velunor::<name>. Headers are included as "<folder>/<file>.h" relative to app/.
function(velunor_library)
  cmake_parse_arguments(VL "" "NAME" "DEPS;PUBLIC_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND _src ${VL_EXTRA_SOURCES})
  if(NOT _src)
    # A folder whose first sources are still being written: keep the tree configurable.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/empty_${VL_NAME}.cpp)
    file(WRITE ${_empty} "// no sources yet\n")
    set(_src ${_empty})
  endif()
  set(_t velunor_${VL_NAME})
  add_library(${_t} STATIC ${_src})
  add_library(velunor::${VL_NAME} ALIAS ${_t})
  target_include_directories(${_t} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  target_compile_options(${_t} PRIVATE ${VELUNOR_WARNINGS})
  if(VL_PUBLIC_DEPS)
    target_link_libraries(${_t} PUBLIC ${VL_PUBLIC_DEPS})
  endif()
  if(VL_DEPS)
    target_link_libraries(${_t} PUBLIC ${VL_DEPS})
  endif()
endfunction()

# velunor_test(NAME <name> LIBS targets... [SOURCES files...])
# One GoogleTest executable per tested folder; without SOURCES every .cpp beside the CMakeLists is used.
function(velunor_test)
  cmake_parse_arguments(VT "" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT VT_SOURCES)
    file(GLOB VT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT VT_SOURCES)
    return()
  endif()
  add_executable(${VT_NAME} ${VT_SOURCES})
  target_compile_options(${VT_NAME} PRIVATE ${VELUNOR_WARNINGS})
  target_link_libraries(${VT_NAME} PRIVATE ${VT_LIBS} velunor_test_support GTest::gmock GTest::gtest_main)
  set_target_properties(${VT_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(${VT_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELUNOR_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
endfunction()

# velunor_link_all_libraries(<target>)
# Links every folder library that exists, with what they use. Static libraries may refer to each other in any
# order (hooks reach up the layers): they are resolved as a group.
function(velunor_link_all_libraries target)
  set(_libs)
  foreach(_l foundation platform devices model samples roland translate directory dispatch
          akai emu kurzweil ensoniq giga reality soft machfive reason samplecell reaktor togiga)
    if(TARGET velunor_${_l})
      list(APPEND _libs velunor_${_l})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE "-Wl,--start-group" ${_libs} "-Wl,--end-group")
  foreach(_l IN LISTS _libs)
    get_target_property(_deps ${_l} INTERFACE_LINK_LIBRARIES)
    if(_deps)
      target_link_libraries(${target} PRIVATE ${_deps})
    endif()
  endforeach()
endfunction()
