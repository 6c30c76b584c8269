// The block chain reader and the key application on untrusted bytes. A digest cannot be forged by
// mutation, so half of the inputs are turned into blocks with correct trailers first, which lets the
// fuzzer reach the JSON parser and the key table; the other half are walked as the raw end of a file.
//
// Input: one mode byte, then either the file's bytes (even mode) or block data pieces separated by
// "\xFF\xFE" (odd mode), each stamped with a correct trailer and chained in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/launch_params.h"
#include "config/param_block.h"

namespace {

std::string Stamped(std::string_view pieces) {
  std::string file = "MZ certificate bytes";
  for (size_t start = 0; start <= pieces.size();) {
    size_t end = pieces.find("\xFF\xFE", start);
    if (end == std::string_view::npos) end = pieces.size();
    const std::string data(pieces.substr(start, end - start));
    if (!data.empty()) {
      const auto trailer = param_block::EncodeTrailer(data);
      file += data;
      file.append(trailer.begin(), trailer.end());
    }
    start = end + 2;
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const std::string file = (bytes[0] & 1) != 0 ? Stamped(rest) : std::string(rest);

  param_block::MemoryBlockSource source(file.data(), file.size());
  param_block::ChainObserver quiet;
  const std::vector<param_block::FoundBlock> blocks = param_block::ReadBlockChain(source, file.size(), quiet);
  for (const param_block::FoundBlock& block : blocks) {
    if (block.offset + block.length > file.size()) __builtin_trap();
  }
  LaunchParams params;
  ApplyBlockChain(blocks, params);
  RefuseNonPlainNames(params);
  return 0;
}
