// Repair of a product key that cannot hold ordinary subkeys because it, or its parent, was created
// volatile (ERROR_CHILD_MUST_BE_VOLATILE). The volatile key is removed with everything below it, so
// that the next creation makes the keys anew as ordinary ones.
#include "util/reg_key.h"

namespace {

constexpr const wchar_t* kVendorKeyPath = L"Software\\Corvane";
constexpr const wchar_t* kProductKeyName = L"Kelvara";
constexpr const wchar_t* kVendorKeyName = L"Corvane";

// Deletes `name` below `parentPath` when the key it names was found already there.
void RemoveWhenExisting(LONG created, DWORD disposition, const wchar_t* parentPath, const wchar_t* name) {
  if (created != ERROR_SUCCESS || disposition != REG_OPENED_EXISTING_KEY) return;
  RegKey parent;
  if (parent.Create(HKEY_LOCAL_MACHINE, parentPath) == ERROR_SUCCESS) parent.DeleteSubKeyTree(name);
}

}  // namespace

void RepairVolatileProductKey() {
  RegKey key;
  DWORD disposition = 0;
  const LONG result = key.Create(HKEY_LOCAL_MACHINE, kProductKeyPath, &disposition);
  key.Close();
  if (result == ERROR_SUCCESS) {
    RemoveWhenExisting(result, disposition, kVendorKeyPath, kProductKeyName);
  } else if (result == ERROR_CHILD_MUST_BE_VOLATILE) {
    DWORD vendorDisposition = 0;
    const LONG vendorResult = key.Create(HKEY_LOCAL_MACHINE, kVendorKeyPath, &vendorDisposition);
    key.Close();
    RemoveWhenExisting(vendorResult, vendorDisposition, L"Software", kVendorKeyName);
  }
}
