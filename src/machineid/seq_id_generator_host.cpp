// Native stand-in: one process, no network adapter list, no disk queries and no profile file, so the
// identifier derives from the fallback adapter address alone.
#include <thread>

#include "machineid/fingerprints.h"
#include "machineid/identity_cell.h"
#include "machineid/machine_id.h"
#include "machineid/machine_profile.h"

namespace KxMacID {
namespace {
IdentityCell g_identityCell = {{0, 0, 0, 0}, kCellNotComputed};
}  // namespace

bool CSeqIDGenerator::GetId(uint8_t id[kMachineIdSize]) {
  const CellWaitPolicy policy{[] { std::this_thread::yield(); }, std::chrono::seconds(30)};
  TakeIdentity(
      g_identityCell, [](uint8_t* out) { GenerateMachineId(HardwareFacts{}, nullptr, out); }, policy, id);
  return true;
}

}  // namespace KxMacID
