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

add_library(orvo_core STATIC ${ORVO_PORTABLE_SOURCES} ${ORVO_WIN_SOURCES})
target_include_directories(orvo_core PUBLIC ${ORVO_INCLUDE_DIRS} ${ORVO_DEPS_INCLUDE})
target_link_libraries(orvo_core PUBLIC pugixml
  winhttp dbghelp version iphlpapi netapi32 ws2_32 gdiplus imm32 comctl32 comdlg32
  ole32 oleaut32 uuid shell32 shlwapi advapi32 user32 gdi32 kernel32)

add_executable(OrvoDownloader WIN32 ${ORVO_ENTRY_SOURCE} ${ORVO_SRC}/resources/orvo_downloader.rc)
target_link_options(OrvoDownloader PRIVATE -municode -mwindows)
target_link_libraries(OrvoDownloader PRIVATE orvo_core)
set_source_files_properties(${ORVO_SRC}/resources/orvo_downloader.rc PROPERTIES
  OBJECT_DEPENDS "${ORVO_SRC}/resources/orvo_downloader.manifest;${ORVO_SRC}/resources/orvo_downloader.ico")

# The report component dr.dll: a module of its own, sharing no code with the program but its portable
# record and cipher files. Static runtime: it needs nothing but system DLLs.
add_library(dr_portable STATIC ${ORVO_COMPONENT_PORTABLE_SOURCES})
target_include_directories(dr_portable PUBLIC ${ORVO_INCLUDE_DIRS})
add_library(dr SHARED ${ORVO_COMPONENT_WIN_SOURCES} ${ORVO_SRC}/report/component/dr.rc)
set_target_properties(dr PROPERTIES PREFIX "" OUTPUT_NAME dr)
target_link_libraries(dr PRIVATE dr_portable ws2_32 advapi32 kernel32)
target_link_options(dr PRIVATE $<$<CONFIG:Release>:-s>)
include(${CMAKE_CURRENT_LIST_DIR}/report_component.cmake)

# Tests run under Wine in the run's own prefix (scripts/test makes it and keeps a wineserver alive).
set(ORVO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix used by the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/wine/wine-run)
add_subdirectory(tests)
