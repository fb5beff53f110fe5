# sampler.dat, the template file beside the program, built from one source per record in this folder
# (<TAG>[.<n>].tpl, see tools/gen/gen_templates.py for the source format). No sources give an empty file.
find_program(VELUNOR_PYTHON3 python3 REQUIRED)
file(GLOB VELUNOR_TEMPLATE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/template/*.tpl)
set(VELUNOR_SAMPLER_DAT ${PROJECT_BINARY_DIR}/bin/sampler.dat)
add_custom_command(
  OUTPUT ${VELUNOR_SAMPLER_DAT}
  COMMAND ${VELUNOR_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/gen/gen_templates.py --out ${VELUNOR_SAMPLER_DAT}
          ${VELUNOR_TEMPLATE_SOURCES}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen/gen_templates.py ${VELUNOR_TEMPLATE_SOURCES}
  COMMENT "Generating sampler.dat"
  VERBATIM)
add_custom_target(sampler_dat ALL DEPENDS ${VELUNOR_SAMPLER_DAT})
