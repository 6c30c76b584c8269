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

add_library(orvo_core STATIC ${ORVO_PORTABLE_SOURCES} ${ORVO_WIN_SOURCES})
target_include_directories(orvo_core PUBLIC ${ORVO_INCLUDE_DIRS} ${ORVO_DEPS_INCLUDE})
target_link_libraries(orvo_core PUBLIC pugixml z orvo_runtime_imports
  ws2_32 gdiplus imm32 comctl32 comdlg32 ole32 oleaut32 uuid shell32 shlwapi advapi32 user32 gdi32 kernel32)
# The binding stubs come after orvo_core on the link line; asking for their binder up front takes it
# (src/util/runtime_binding_win.cpp) from orvo_core all the same.
target_link_options(orvo_core INTERFACE LINKER:-u,_OrvoBindImport)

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
target_link_libraries(OrvoDownloader PRIVATE orvo_core)
target_include_directories(OrvoDownloader PRIVATE ${CMAKE_BINARY_DIR}/generated)
set_source_files_properties(${ORVO_SRC}/resources/orvo_downloader.rc PROPERTIES
  OBJECT_DEPENDS "${ORVO_SRC}/resources/orvo_downloader.manifest;${ORVO_SRC}/resources/orvo_downloader.ico;${ORVO_SRC}/resources/game.ico;${ORVO_SKIN_ZIP}")
add_dependencies(OrvoDownloader orvo_skin_zip)

# The report component dr.dll: a module of its own, sharing no code with the program but its portable
# record and cipher files. Static runtime: it needs nothing but system DLLs.
add_library(dr_portable STATIC ${ORVO_COMPONENT_PORTABLE_SOURCES})
target_include_directories(dr_portable PUBLIC ${ORVO_INCLUDE_DIRS})
add_library(dr SHARED ${ORVO_COMPONENT_WIN_SOURCES} ${ORVO_SRC}/report/component/dr.rc)
set_target_properties(dr PROPERTIES PREFIX "" OUTPUT_NAME dr)
target_link_libraries(dr PRIVATE dr_portable ws2_32 advapi32 kernel32)
# No link time stamp: the program accepts the user's copy by its digest, so a rebuild of the same sources
# must not make every installed copy look foreign and be rewritten.
target_link_options(dr PRIVATE ${ORVO_SHIPPED_LINK_OPTIONS} -Wl,--no-insert-timestamp)
include(${CMAKE_CURRENT_LIST_DIR}/report_component.cmake)

# Tests run under Wine in the run's own prefix (scripts/test makes it and keeps a wineserver alive).
set(ORVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix used by the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/wine/wine-run)
add_subdirectory(tests)
