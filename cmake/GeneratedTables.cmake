# The tables generated at build time from their readable sources in tools/gen/: the record field headers
# (records/*.tsv), the file-type tables (filetypes/), the parameter-scale tables (scale_anchors.py) and the
# .svd parameter table (svd_param_rows.md). Each is written into ${VELUNOR_GENERATED_DIR} under the path it
# is included by ("formats/akai/akai_sample_fields.h", "foundation/filetype_codes.h"); velunor_library puts
# that folder on every library's include path and makes every library wait for velunor_tables. The two
# generated sources (model/scale_data.cpp, roland/svd/svd_param_table.cpp) are compiled into their folder's
# library.
find_program(VELUNOR_PYTHON3 python3 REQUIRED)
set(VELUNOR_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(_gen ${PROJECT_SOURCE_DIR}/tools/gen)
set(_gen_out ${VELUNOR_GENERATED_DIR})
set(_tables)

# One header per record description, at the path its @out line names (a changed @out reconfigures).
file(GLOB _records CONFIGURE_DEPENDS ${_gen}/records/*.tsv)
foreach(_tsv IN LISTS _records)
  file(STRINGS ${_tsv} _out REGEX "^@out " LIMIT_COUNT 1)
  string(REGEX REPLACE "^@out " "" _out "${_out}")
  string(STRIP "${_out}" _out)
  if(_out STREQUAL "" OR IS_ABSOLUTE "${_out}")
    message(FATAL_ERROR "${_tsv}: the @out line must name the header as it is included")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tsv})
  add_custom_command(
    OUTPUT ${_gen_out}/${_out}
    COMMAND ${VELUNOR_PYTHON3} ${_gen}/gen_records.py --out ${_gen_out} ${_tsv}
    DEPENDS ${_gen}/gen_records.py ${_tsv}
    COMMENT "Generating ${_out}"
    VERBATIM)
  list(APPEND _tables ${_gen_out}/${_out})
endforeach()

file(GLOB _filetype_sources CONFIGURE_DEPENDS ${_gen}/filetypes/*.tsv ${_gen}/filetypes/sets/*.tsv)
set(_filetype_tables ${_gen_out}/foundation/filetype_codes.h ${_gen_out}/foundation/filetype_sets.h
    ${_gen_out}/foundation/filetype_info.inc)
add_custom_command(
  OUTPUT ${_filetype_tables}
  COMMAND ${VELUNOR_PYTHON3} ${_gen}/gen_filetypes.py --out ${_gen_out}/foundation
  DEPENDS ${_gen}/gen_filetypes.py ${_filetype_sources}
  COMMENT "Generating the file-type tables"
  VERBATIM)
list(APPEND _tables ${_filetype_tables})

set(VELUNOR_SCALE_DATA_SOURCE ${_gen_out}/model/scale_data.cpp)
add_custom_command(
  OUTPUT ${_gen_out}/model/scale_data.h ${VELUNOR_SCALE_DATA_SOURCE}
  COMMAND ${VELUNOR_PYTHON3} ${_gen}/gen_scale_tables.py ${_gen_out}/model
  DEPENDS ${_gen}/gen_scale_tables.py ${_gen}/scale_anchors.py
  COMMENT "Generating the scale tables"
  VERBATIM)
list(APPEND _tables ${_gen_out}/model/scale_data.h ${VELUNOR_SCALE_DATA_SOURCE})

set(VELUNOR_SVD_PARAM_SOURCE ${_gen_out}/roland/svd/svd_param_table.cpp)
add_custom_command(
  OUTPUT ${VELUNOR_SVD_PARAM_SOURCE}
  COMMAND ${VELUNOR_PYTHON3} ${_gen}/gen_svd_params.py ${_gen}/svd_param_rows.md ${VELUNOR_SVD_PARAM_SOURCE}
  DEPENDS ${_gen}/gen_svd_params.py ${_gen}/svd_param_rows.md
  COMMENT "Generating the .svd parameter table"
  VERBATIM)
list(APPEND _tables ${VELUNOR_SVD_PARAM_SOURCE})

add_custom_target(velunor_tables DEPENDS ${_tables})
