/*
 * Keeps the entry's resource settings; each read returns a copy whose null module becomes the
 * process's own.
 */
#include "ui/program_resources_win.h"

namespace {
ProgramResources g_resources;
}

void SetProgramResources(const ProgramResources& resources) { g_resources = resources; }

ProgramResources GetProgramResources() {
  ProgramResources resources = g_resources;
  if (resources.module == nullptr) resources.module = ::GetModuleHandleW(nullptr);
  return resources;
}
