// Starting a program through the shell ("open"). With exitCode, waits for it to end.
#pragma once

#include <cstdint>
#include <string>

bool RunProgram(const std::wstring& file, const std::wstring& parameters, bool hidden, uint32_t* exitCode = nullptr);
