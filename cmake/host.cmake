# The native build: portable code under AddressSanitizer and UndefinedBehaviorSanitizer, host tools.
option(ORVO_SANITIZE "Build the native tree with ASan and UBSan" ON)
add_compile_options(-Wall -Wextra)
if(ORVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC's flow analysis under the sanitizers reports std::regex internals as uninitialised (false positive).
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()

# With ORVO_FUZZ the tree holds the libFuzzer targets of tests/fuzz and what they use, nothing else: the
# rooms are built as in the native tree (same arrows), instrumented for coverage; pugixml, made before
# this line, is not.
option(ORVO_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)
if(ORVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVO_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
orvo_add_rooms(host)
target_link_libraries(orvo_util INTERFACE Threads::Threads)
target_link_libraries(orvo_toolkit PUBLIC pugixml ZLIB::ZLIB)
target_link_libraries(orvo_pipeline PUBLIC pugixml)
target_link_libraries(orvo_ui PUBLIC pugixml)
target_include_directories(orvo_report PRIVATE ${CMAKE_BINARY_DIR}/generated)

# Every portable room, for the native tests and the host tools.
add_library(orvo_portable INTERFACE)
target_link_libraries(orvo_portable INTERFACE orvo_app orvo_ui orvo_pipeline orvo_config orvo_report orvo_net
  orvo_machineid orvo_minilib orvo_toolkit orvo_language orvo_log orvo_util)

# The report component's portable files: they build natively for the tests and the fuzzer.
add_library(dr_portable STATIC ${ORVO_COMPONENT_PORTABLE_SOURCES})
target_include_directories(dr_portable PUBLIC ${ORVO_COMPONENT_INCLUDE})
target_link_libraries(dr_portable PUBLIC orvo_util)

if(NOT ORVO_FUZZ)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
    add_subdirectory(tools)
  endif()
  add_subdirectory(tests)
endif()

# The fuzz targets: replayed over their kept inputs as tests, or with ORVO_FUZZ built for libFuzzer (clang).
add_subdirectory(tests/fuzz)
