# The report component inside the program. Each build of dr.dll is copied once; the copy's MD5 becomes
# the digest the program accepts for the component on disk, and the program's resources embed that same
# copy (resource "CUSTOM" IDR_REPORT_DLL), so digest and embedded bytes always come from one file.
set(ORVO_EMBED_DIR ${CMAKE_BINARY_DIR}/generated/report_component)
set(ORVO_EMBEDDED_DR ${ORVO_EMBED_DIR}/dr.dll)
set(ORVO_DR_DIGEST_HEADER ${CMAKE_BINARY_DIR}/generated/report_component_digest.h)

add_custom_command(OUTPUT ${ORVO_EMBEDDED_DR} ${ORVO_DR_DIGEST_HEADER}
  COMMAND ${CMAKE_COMMAND} -DCOMPONENT=$<TARGET_FILE:dr> -DCOPY=${ORVO_EMBEDDED_DR} -DHEADER=${ORVO_DR_DIGEST_HEADER}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_report_component.cmake
  DEPENDS dr ${CMAKE_SOURCE_DIR}/cmake/embed_report_component.cmake
  COMMENT "Embedding the report component and its digest"
  VERBATIM)
add_custom_target(dr_embedded DEPENDS ${ORVO_EMBEDDED_DR} ${ORVO_DR_DIGEST_HEADER})
# The digest header is compiled into the report library; the program's resource script reads the copy.
add_dependencies(orvo_report dr_embedded)
add_dependencies(OrvoDownloader dr_embedded)
set_property(SOURCE ${ORVO_SRC}/resources/orvo_downloader.rc APPEND PROPERTY OBJECT_DEPENDS ${ORVO_EMBEDDED_DR})
