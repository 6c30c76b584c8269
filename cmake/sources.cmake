# Source sets. The naming rule keeps portable code buildable natively:
#   *_win.cpp   Windows-only (cross build)      *_host.cpp  native-only stand-ins for platform calls
#   other .cpp  portable: no Windows header, built by both trees
#
# One library per folder of src/ ("room"), linking only the rooms it may use: a room sees another room's
# headers only through that link, so an include against the arrows fails to compile. Each room's headers
# are reached through a folder of its own under the build tree that holds nothing but a link to it.
# src/report/component/ is the report component, a module of its own (see win32.cmake): it links util only.
set(ORVO_SRC ${CMAKE_SOURCE_DIR}/src)
set(ORVO_ENTRY_SOURCE ${ORVO_SRC}/app/orvo_downloader_win.cpp)
set(ORVO_ROOMS_DIR ${CMAKE_BINARY_DIR}/rooms)
# The deployment settings: only the entry (and the component, its own entry) include them.
set(ORVO_SETTINGS_INCLUDE ${CMAKE_BINARY_DIR}/generated/settings)

# The rooms from the bottom up, and what each may use. PUBLIC: its headers include that room too.
set(ORVO_ROOMS util log language machineid minilib net config report pipeline toolkit ui app)
set(ORVO_ROOM_util_PUBLIC "")
set(ORVO_ROOM_util_PRIVATE "")
set(ORVO_ROOM_log_PUBLIC "")
set(ORVO_ROOM_log_PRIVATE util)
set(ORVO_ROOM_language_PUBLIC "")
set(ORVO_ROOM_language_PRIVATE log util)
set(ORVO_ROOM_machineid_PUBLIC "")
set(ORVO_ROOM_machineid_PRIVATE log util)
set(ORVO_ROOM_minilib_PUBLIC "")
set(ORVO_ROOM_minilib_PRIVATE log util)
set(ORVO_ROOM_net_PUBLIC "")
set(ORVO_ROOM_net_PRIVATE log util)
set(ORVO_ROOM_config_PUBLIC "")
set(ORVO_ROOM_config_PRIVATE language log util)
set(ORVO_ROOM_report_PUBLIC net util)
set(ORVO_ROOM_report_PRIVATE machineid minilib log)
set(ORVO_ROOM_pipeline_PUBLIC config util)
set(ORVO_ROOM_pipeline_PRIVATE net report log)
set(ORVO_ROOM_toolkit_PUBLIC "")
set(ORVO_ROOM_toolkit_PRIVATE log util)
set(ORVO_ROOM_ui_PUBLIC pipeline toolkit)
set(ORVO_ROOM_ui_PRIVATE config report language log util)
set(ORVO_ROOM_app_PUBLIC "")
set(ORVO_ROOM_app_PRIVATE ui pipeline config report net machineid minilib toolkit language resources log util)

# <room> with its sources for this tree: portable files and those of `platform` (win or host).
function(orvo_room_sources room platform out_var)
  file(GLOB _all CONFIGURE_DEPENDS ${ORVO_SRC}/${room}/*.cpp)
  list(REMOVE_ITEM _all ${ORVO_ENTRY_SOURCE})
  set(_kept ${_all})
  list(FILTER _kept EXCLUDE REGEX "_(win|host)\\.cpp$")
  set(_own ${_all})
  list(FILTER _own INCLUDE REGEX "_${platform}\\.cpp$")
  set(${out_var} ${_kept} ${_own} PARENT_SCOPE)
endfunction()

# The folder through which `room`'s headers are included as "<subpath>/...".
function(orvo_room_include_dir name subpath out_var)
  set(_dir ${ORVO_ROOMS_DIR}/${name})
  get_filename_component(_parent ${_dir}/${subpath} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  if(NOT IS_SYMLINK ${_dir}/${subpath})
    file(CREATE_LINK ${ORVO_SRC}/${subpath} ${_dir}/${subpath} SYMBOLIC)
  endif()
  set(${out_var} ${_dir} PARENT_SCOPE)
endfunction()

# Makes orvo_<room> for every room (an interface library where this tree has no source of the room),
# plus orvo_resources (the resource ids) and orvo_settings (the deployment settings header).
function(orvo_add_rooms platform)
  orvo_room_include_dir(resources resources _resources_dir)
  add_library(orvo_resources INTERFACE)
  target_include_directories(orvo_resources INTERFACE ${_resources_dir})
  add_library(orvo_settings INTERFACE)
  target_include_directories(orvo_settings INTERFACE ${ORVO_SETTINGS_INCLUDE})

  foreach(room IN LISTS ORVO_ROOMS)
    orvo_room_sources(${room} ${platform} _sources)
    orvo_room_include_dir(${room} ${room} _dir)
    set(_public ${ORVO_ROOM_${room}_PUBLIC})
    set(_private ${ORVO_ROOM_${room}_PRIVATE})
    list(TRANSFORM _public PREPEND orvo_)
    list(TRANSFORM _private PREPEND orvo_)
    if(_sources)
      add_library(orvo_${room} STATIC ${_sources})
      target_include_directories(orvo_${room} PUBLIC ${_dir})
      target_link_libraries(orvo_${room} PUBLIC ${_public} PRIVATE ${_private})
    else()
      add_library(orvo_${room} INTERFACE)
      target_include_directories(orvo_${room} INTERFACE ${_dir})
      target_link_libraries(orvo_${room} INTERFACE ${_public})
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE ORVO_COMPONENT_ALL CONFIGURE_DEPENDS ${ORVO_SRC}/report/component/*.cpp)
set(ORVO_COMPONENT_PORTABLE_SOURCES ${ORVO_COMPONENT_ALL})
list(FILTER ORVO_COMPONENT_PORTABLE_SOURCES EXCLUDE REGEX "_(win|host)\\.cpp$")
set(ORVO_COMPONENT_WIN_SOURCES ${ORVO_COMPONENT_ALL})
list(FILTER ORVO_COMPONENT_WIN_SOURCES INCLUDE REGEX "_win\\.cpp$")

# The report component's own headers, as "report/component/...".
orvo_room_include_dir(component report/component ORVO_COMPONENT_INCLUDE)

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
