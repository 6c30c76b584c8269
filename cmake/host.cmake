# The native build: portable code under AddressSanitizer and UndefinedBehaviorSanitizer, host tools.
option(ORVO_SANITIZE "Build the native tree with ASan and UBSan" ON)
add_compile_options(-Wall -Wextra)
if(ORVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC's flow analysis under the sanitizers reports std::regex internals as uninitialised (false positive).
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
add_library(orvo_portable STATIC ${ORVO_PORTABLE_SOURCES} ${ORVO_HOST_SOURCES})
target_include_directories(orvo_portable PUBLIC ${ORVO_INCLUDE_DIRS})
target_link_libraries(orvo_portable PUBLIC pugixml ZLIB::ZLIB Threads::Threads)

# The report component's portable files: they build natively for the tests and the fuzzer.
add_library(dr_portable STATIC ${ORVO_COMPONENT_PORTABLE_SOURCES})
target_include_directories(dr_portable PUBLIC ${ORVO_INCLUDE_DIRS})
target_link_libraries(dr_portable PUBLIC Threads::Threads)

if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
add_subdirectory(tests)

# The fuzz targets: replayed over their kept inputs as tests, or with ORVO_FUZZ built for libFuzzer (clang).
option(ORVO_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)
add_subdirectory(tests/fuzz)
