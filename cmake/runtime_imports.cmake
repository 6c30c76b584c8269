# System libraries that are not among the system's known DLLs are not imported at start. A library in
# the import table is looked up in the program's folder first - under a downloads folder, anyone's - so
# the program reaches these through binding tables made here instead: for every function of such a
# library a pointer slot under the import's own name (__imp__Name@N) and a stub (_Name@N). The slot
# first points into the stub, which asks src/util/runtime_binding_win.cpp to load the library from the
# system folder by full path and to bind the function, then jumps on; later calls go straight through.
# Call sites stay as they are. (MinGW's delay-load libraries would do the same, but GNU ld drops their
# stubs when code calls through the slot, as every dllimport declaration does.)
#
# Each function has sections of its own, so --gc-sections keeps only what the program calls.
# Functions only: a data export has no stub, so using one fails to link.

enable_language(ASM)
string(REGEX REPLACE "g\\+\\+(-posix|-win32)?$" "" _orvo_tool_prefix "${CMAKE_CXX_COMPILER}")
find_program(ORVO_NM NAMES ${_orvo_tool_prefix}nm i686-w64-mingw32-nm REQUIRED)

function(orvo_runtime_binding name out_var)
  find_library(_orvo_import_${name} NAMES ${name} REQUIRED NO_CACHE)
  execute_process(COMMAND ${ORVO_NM} -g --defined-only ${_orvo_import_${name}}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${_orvo_import_${name}}")
  endif()
  string(REGEX MATCHALL " I __imp__[^\r\n]+" slots "${symbols}")
  string(REGEX MATCHALL " T _[^\r\n]+" stubs "${symbols}")
  list(TRANSFORM slots REPLACE "^ I __imp__" "")
  list(TRANSFORM stubs REPLACE "^ T _" "")
  list(REMOVE_DUPLICATES slots)
  list(SORT slots)

  set(lib "orvo_bound_${name}")
  set(text "")
  string(APPEND text "# Made by cmake/runtime_imports.cmake from ${_orvo_import_${name}}.\n"
    "\t.section .rdata$${lib},\"dr\"\n${lib}_dll:\n\t.asciz \"${name}.dll\"\n"
    "\t.section .data$${lib},\"dw\"\n\t.balign 4\n${lib}:\n\t.long ${lib}_dll\n\t.long 0\n")
  set(i 0)
  get_property(taken GLOBAL PROPERTY ORVO_RUNTIME_BOUND_SYMBOLS)
  foreach(symbol IN LISTS slots)
    # A symbol two libraries export (the COM entry points DllGetClassObject and the like) is bound to the
    # first only; nobody calls those through an import anyway.
    if(NOT symbol IN_LIST stubs OR symbol IN_LIST taken OR symbol MATCHES "^Dll[A-Z]")
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVO_RUNTIME_BOUND_SYMBOLS ${symbol})
    string(REGEX REPLACE "@[0-9]+$" "" export "${symbol}")
    set(slot "\"__imp__${symbol}\"")
    set(local "${lib}_${i}")
    string(APPEND text
      "\t.section .data$${local},\"dw\"\n\t.balign 4\n\t.globl ${slot}\n${slot}:\n\t.long ${local}_bind\n"
      "\t.section .rdata$${local},\"dr\"\n${local}_name:\n\t.asciz \"${export}\"\n"
      "\t.section .text$${local},\"xr\"\n\t.globl \"_${symbol}\"\n\"_${symbol}\":\n\tjmp *${slot}\n"
      "${local}_bind:\n\tpushl %ecx\n\tpushl %edx\n\tpushl $${local}_name\n\tpushl $${slot}\n\tpushl $${lib}\n"
      "\tcall _OrvoBindImport\n\taddl $12, %esp\n\tpopl %edx\n\tpopl %ecx\n\tjmp *%eax\n")
    math(EXPR i "${i} + 1")
  endforeach()

  set(file ${CMAKE_BINARY_DIR}/runtime-imports/${name}.s)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
  set(${out_var} ${file} PARENT_SCOPE)
endfunction()

# What the program uses besides known DLLs. Known DLLs (kernel32, user32, gdi32, advapi32, shell32, ole32,
# oleaut32, shlwapi, comctl32, comdlg32, gdiplus, imm32, ws2_32, msvcrt) stay ordinary imports;
# tests/wine/test_dll_hardening.py checks both modules' import tables against that list.
set(ORVO_RUNTIME_LIBRARIES winhttp dbghelp version iphlpapi netapi32 shcore uxtheme dwmapi)
set(_orvo_binding_sources "")
foreach(_name IN LISTS ORVO_RUNTIME_LIBRARIES)
  orvo_runtime_binding(${_name} _file)
  list(APPEND _orvo_binding_sources ${_file})
endforeach()
add_library(orvo_runtime_imports STATIC ${_orvo_binding_sources})
