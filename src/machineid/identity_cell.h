// The identity cell: 20 bytes that every running copy of the executable sees (identifier, then a
// state word), and the once-only protocol around it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "machineid/machine_id.h"

namespace KxMacID {

enum : uint32_t {
  kCellNotComputed = 0,
  kCellComputing = 255,
  kCellDone = 1,
};

// The identifier is kept as four words so that every access to the cell is atomic.
struct alignas(4) IdentityCell {
  uint32_t id[kMachineIdSize / 4];
  uint32_t state;
};
static_assert(sizeof(IdentityCell) == 20, "the cell's layout is shared with other processes");

struct CellWaitPolicy {
  std::function<void()> yield;  // gives up the time slice
  // A computer that is killed halfway would otherwise leave every later caller spinning for as long
  // as one process keeps the cell alive: past this, a waiter computes and publishes the result itself.
  std::chrono::milliseconds patience;
};

// The first caller (state 0 -> 255) runs generate, publishes its identifier and sets the state to 1
// whatever generate returned; the others wait while the state is 255 and then copy the identifier.
void TakeIdentity(IdentityCell& cell, const std::function<void(uint8_t* id)>& generate,
                  const CellWaitPolicy& policy, uint8_t id[kMachineIdSize]);

}  // namespace KxMacID
