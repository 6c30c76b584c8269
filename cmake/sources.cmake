# Source sets. The naming rule keeps portable code buildable natively:
#   *_win.cpp   Windows-only (cross build)      *_host.cpp  native-only stand-ins for platform calls
#   other .cpp  portable: no Windows header, built by both trees
# src/report/component/ is the report component, a module of its own (see win32.cmake).
set(ORVO_SRC ${CMAKE_SOURCE_DIR}/src)
set(ORVO_ENTRY_SOURCE ${ORVO_SRC}/app/orvo_downloader_win.cpp)

file(GLOB_RECURSE _orvo_all CONFIGURE_DEPENDS ${ORVO_SRC}/*.cpp)
list(FILTER _orvo_all EXCLUDE REGEX "/src/report/component/")
list(REMOVE_ITEM _orvo_all ${ORVO_ENTRY_SOURCE})

set(ORVO_PORTABLE_SOURCES ${_orvo_all})
list(FILTER ORVO_PORTABLE_SOURCES EXCLUDE REGEX "_(win|host)\\.cpp$")
set(ORVO_WIN_SOURCES ${_orvo_all})
list(FILTER ORVO_WIN_SOURCES INCLUDE REGEX "_win\\.cpp$")
set(ORVO_HOST_SOURCES ${_orvo_all})
list(FILTER ORVO_HOST_SOURCES INCLUDE REGEX "_host\\.cpp$")

file(GLOB_RECURSE ORVO_COMPONENT_ALL CONFIGURE_DEPENDS ${ORVO_SRC}/report/component/*.cpp)
set(ORVO_COMPONENT_PORTABLE_SOURCES ${ORVO_COMPONENT_ALL})
list(FILTER ORVO_COMPONENT_PORTABLE_SOURCES EXCLUDE REGEX "_(win|host)\\.cpp$")
# The component keeps its settings folder as the program keeps its own: same DACL, same link rule.
list(APPEND ORVO_COMPONENT_PORTABLE_SOURCES ${ORVO_SRC}/util/secure_paths.cpp)
set(ORVO_COMPONENT_WIN_SOURCES ${ORVO_COMPONENT_ALL})
list(FILTER ORVO_COMPONENT_WIN_SOURCES INCLUDE REGEX "_win\\.cpp$")

set(ORVO_INCLUDE_DIRS ${ORVO_SRC} ${CMAKE_BINARY_DIR}/generated)

# pugixml comes from Debian's source package (scripts/setup) and is compiled into both trees.
set(ORVO_PUGIXML_DIR ${CMAKE_SOURCE_DIR}/third_party/pugixml/src)
if(NOT EXISTS ${ORVO_PUGIXML_DIR}/pugixml.cpp)
  message(FATAL_ERROR "pugixml sources are missing: run scripts/setup")
endif()
add_library(pugixml STATIC ${ORVO_PUGIXML_DIR}/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${ORVO_PUGIXML_DIR})
# Without its std::string and stream interfaces (nothing here uses them): the streams would pull the
# locale library into the program, a large part of its size budget.
target_compile_definitions(pugixml PUBLIC PUGIXML_NO_STL)
