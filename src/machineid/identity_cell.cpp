/*
 * Runs the once-only protocol on the shared identity cell. The caller whose compare-exchange moves
 * the state from not-computed to computing derives and publishes the identifier. The others yield
 * until the state leaves computing and then copy the four words out. Past the patience deadline, a
 * waiter derives and publishes the identifier itself.
 */
#include "machineid/identity_cell.h"

#include <atomic>
#include <cstring>

namespace KxMacID {
namespace {

void Publish(IdentityCell& cell, const uint8_t id[kMachineIdSize]) {
  uint32_t words[kMachineIdSize / 4];
  std::memcpy(words, id, kMachineIdSize);
  for (size_t i = 0; i < kMachineIdSize / 4; ++i) {
    // Relaxed stores are enough because the acq_rel exchange below orders them before the done
    // state that readers acquire.
    std::atomic_ref<uint32_t>(cell.id[i]).store(words[i], std::memory_order_relaxed);
  }
  std::atomic_ref<uint32_t>(cell.state).exchange(kCellDone, std::memory_order_acq_rel);
}

void CopyOut(IdentityCell& cell, uint8_t id[kMachineIdSize]) {
  uint32_t words[kMachineIdSize / 4];
  for (size_t i = 0; i < kMachineIdSize / 4; ++i) {
    words[i] = std::atomic_ref<uint32_t>(cell.id[i]).load(std::memory_order_relaxed);
  }
  std::memcpy(id, words, kMachineIdSize);
}

}  // namespace

void TakeIdentity(IdentityCell& cell, const std::function<void(uint8_t* id)>& generate,
                  const CellWaitPolicy& policy, uint8_t id[kMachineIdSize]) {
  std::atomic_ref<uint32_t> state(cell.state);
  uint32_t expected = kCellNotComputed;
  if (state.compare_exchange_strong(expected, kCellComputing, std::memory_order_acq_rel)) {
    generate(id);
    Publish(cell, id);
    return;
  }

  const auto deadline = std::chrono::steady_clock::now() + policy.patience;
  while (state.load(std::memory_order_acquire) == kCellComputing) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // The computing caller is gone or stuck. The derivation is deterministic for one machine and
      // profile, so taking over publishes the same bytes it would have.
      generate(id);
      Publish(cell, id);
      return;
    }
    policy.yield();
  }
  // This copy runs only after an acquire load saw the state leave computing.
  CopyOut(cell, id);
}

}  // namespace KxMacID
