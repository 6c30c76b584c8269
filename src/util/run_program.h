// Starting a program through the shell ("open"). With exitCode, waits for it to end.
#pragma once

#include <cstdint>
#include <string>

bool RunProgram(const std::wstring& file, const std::wstring& parameters, bool hidden, uint32_t* exitCode = nullptr);

enum class ProgramWait {
  kEnded,       // the program ended; its exit code is stored
  kNotStarted,  // the shell could not start it
  kStopped,     // the stop event was set first; the program is left to finish on its own
};

// Starts like RunProgram and waits for the program and for `stopEvent` (a Windows event handle, may be
// null) together, so a caller that is asked to stop need not wait for a program that takes long.
ProgramWait RunProgramUntilStopped(const std::wstring& file, const std::wstring& parameters, bool hidden,
                                   void* stopEvent, uint32_t* exitCode);
