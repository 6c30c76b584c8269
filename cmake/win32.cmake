# The cross build: the program, its report component, the stand-ins and the tests that run under Wine.
enable_language(RC)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Header-only libraries are copied into a folder of their own so the host's /usr/include stays out.
set(ORVO_DEPS_INCLUDE ${CMAKE_BINARY_DIR}/deps/include)
file(COPY /usr/include/nlohmann DESTINATION ${ORVO_DEPS_INCLUDE})

add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall> $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>)
add_link_options(-static -static-libgcc -static-libstdc++)

# The shipped files have a size budget (scripts/release): optimise for size, one section per function so
# the linker can drop what nothing calls, and no symbols in a release.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections> $<$<COMPILE_LANGUAGE:C,CXX>:-fdata-sections>)
set(ORVO_SHIPPED_LINK_OPTIONS -Wl,--gc-sections -Wl,--dynamicbase -Wl,--nxcompat $<$<CONFIG:Release,MinSizeRel>:-s>)

include(${CMAKE_CURRENT_LIST_DIR}/runtime_imports.cmake)

orvo_add_rooms(win)
# Every room may use the system's libraries. The binding stubs call their binder in util
# (src/util/runtime_binding_win.cpp): the two archives name each other, so the linker takes the binder
# whichever room pulled a stub.
target_link_libraries(orvo_util PUBLIC orvo_runtime_imports
  ws2_32 gdiplus imm32 comctl32 comdlg32 ole32 oleaut32 uuid shell32 shlwapi advapi32 user32 gdi32 kernel32)
target_link_libraries(orvo_runtime_imports INTERFACE orvo_util)
target_include_directories(orvo_util PUBLIC ${ORVO_DEPS_INCLUDE})
target_link_libraries(orvo_toolkit PUBLIC pugixml z)
target_link_libraries(orvo_pipeline PUBLIC pugixml)
target_link_libraries(orvo_ui PUBLIC pugixml)
target_link_libraries(orvo_app PRIVATE orvo_settings)
# The generated digest of the embedded report component.
target_include_directories(orvo_report PRIVATE ${CMAKE_BINARY_DIR}/generated)

# Everything the program is made of, for the program, its tests and the stand-ins.
add_library(orvo_core INTERFACE)
target_link_libraries(orvo_core INTERFACE orvo_app orvo_ui orvo_pipeline orvo_config orvo_report orvo_net
  orvo_machineid orvo_minilib orvo_toolkit orvo_language orvo_log orvo_util orvo_resources)

# The skin archive: everything under src/ui/skin/ (but the script that draws its images) in one zip,
# linked as resource "ZIPRES" IDR_SKIN_ZIP. Fixed time stamps keep the archive the same between builds.
set(ORVO_SKIN_DIR ${ORVO_SRC}/ui/skin)
set(ORVO_SKIN_ZIP ${CMAKE_BINARY_DIR}/generated/skin.zip)
file(GLOB_RECURSE _skin_files CONFIGURE_DEPENDS RELATIVE ${ORVO_SKIN_DIR} ${ORVO_SKIN_DIR}/*)
list(FILTER _skin_files EXCLUDE REGEX "^make-images$")
list(SORT _skin_files)
list(TRANSFORM _skin_files PREPEND ${ORVO_SKIN_DIR}/ OUTPUT_VARIABLE _skin_paths)
add_custom_command(OUTPUT ${ORVO_SKIN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ORVO_SKIN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ORVO_SKIN_ZIP} --format=zip --mtime=2026-01-01 -- ${_skin_files}
  WORKING_DIRECTORY ${ORVO_SKIN_DIR}
  DEPENDS ${_skin_paths}
  COMMENT "Packing the skin archive"
  VERBATIM)
add_custom_target(orvo_skin_zip DEPENDS ${ORVO_SKIN_ZIP})

add_executable(OrvoDownloader WIN32 ${ORVO_ENTRY_SOURCE} ${ORVO_SRC}/resources/orvo_downloader.rc)
target_link_options(OrvoDownloader PRIVATE -municode -mwindows ${ORVO_SHIPPED_LINK_OPTIONS})
target_link_libraries(OrvoDownloader PRIVATE orvo_core orvo_settings)
# The resource script finds the skin archive and the report component among the generated files.
target_include_directories(OrvoDownloader PRIVATE ${CMAKE_BINARY_DIR}/generated)
set_source_files_properties(${ORVO_SRC}/resources/orvo_downloader.rc PROPERTIES
  OBJECT_DEPENDS "${ORVO_SRC}/resources/orvo_downloader.manifest;${ORVO_SRC}/resources/orvo_downloader.ico;${ORVO_SRC}/resources/game.ico;${ORVO_SKIN_ZIP}")
add_dependencies(OrvoDownloader orvo_skin_zip)

# The report component dr.dll: a module of its own, sharing with the program only the common library
# (util). Static runtime: it needs nothing but system DLLs.
add_library(dr_portable STATIC ${ORVO_COMPONENT_PORTABLE_SOURCES})
target_include_directories(dr_portable PUBLIC ${ORVO_COMPONENT_INCLUDE})
target_link_libraries(dr_portable PUBLIC orvo_util)
add_library(dr SHARED ${ORVO_COMPONENT_WIN_SOURCES} ${ORVO_SRC}/report/component/dr.rc)
set_target_properties(dr PROPERTIES PREFIX "" OUTPUT_NAME dr)
target_link_libraries(dr PRIVATE dr_portable orvo_settings ws2_32 advapi32 kernel32)
# No link time stamp: the program accepts the user's copy by its digest, so a rebuild of the same sources
# must not make every installed copy look foreign and be rewritten.
target_link_options(dr PRIVATE ${ORVO_SHIPPED_LINK_OPTIONS} -Wl,--no-insert-timestamp)
include(${CMAKE_CURRENT_LIST_DIR}/report_component.cmake)

# Tests run under Wine in the run's own prefix (scripts/test makes it and keeps a wineserver alive).
set(ORVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix used by the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/wine/wine-run)
add_subdirectory(tests)
