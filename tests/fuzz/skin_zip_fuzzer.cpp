// The skin archive reader on arbitrary bytes: opening, looking up and extracting every entry must stay
// inside the buffer and within the entry size limit, whatever the directory claims.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  toolkit::ZipArchive archive;
  if (!archive.Open(data, size)) return 0;
  std::vector<uint8_t> out;
  for (const std::string& name : archive.EntryNames()) {
    if (!archive.Contains(name)) __builtin_trap();
    if (archive.Read(name, &out) == toolkit::ZipArchive::ReadStatus::kOk &&
        out.size() > toolkit::ZipArchive::kMaxEntrySize) {
      __builtin_trap();
    }
  }
  archive.Read("layout.xml", &out);  // a name that may or may not be there
  return 0;
}
