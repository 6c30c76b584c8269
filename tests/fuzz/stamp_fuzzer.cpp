// The stamping tool on what a release engineer feeds it: the JSON file, the key=value arguments and the
// program image. Beyond not crashing: values the tool accepts make compact JSON that it accepts again
// unchanged (and that the program takes in full, which the tool checks itself); a block stamped into an
// image is found at the file's end by the program's own chain reader, inside a certificate table that
// still ends the file, under an up-to-date checksum.
//
// Input: a mode byte, then the text. Mode % 3: 0 a JSON file, 1 arguments one per line, 2 an image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/param_block.h"
#include "stamp/pe_file.h"
#include "stamp/stamp_values.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckAcceptedAgain(const std::string& json) {
  std::string again;
  Check(StampJsonFromFile(json, &again).empty());
  Check(again == json);
}

void CheckStamp(std::vector<uint8_t> image) {
  PeLayout before;
  if (!ParsePe(image, &before).empty()) return;
  const size_t oldSize = image.size();
  const std::string data = param_block::PadJsonText(R"({"supplyid":7})");
  const auto trailer = param_block::EncodeTrailer(data);
  const std::string block = data + std::string(trailer.begin(), trailer.end());
  if (!AppendBlock(image, block).empty()) return;

  Check(image.size() == oldSize + block.size());
  PeLayout after;
  Check(ParsePe(image, &after).empty());
  if (before.signedImage()) {
    Check(after.certificateOffset == before.certificateOffset);
    Check(static_cast<uint64_t>(after.certificateOffset) + after.certificateSize == image.size());
  }
  const uint32_t stored = static_cast<uint32_t>(image[after.checksumOffset]) |
                          static_cast<uint32_t>(image[after.checksumOffset + 1]) << 8 |
                          static_cast<uint32_t>(image[after.checksumOffset + 2]) << 16 |
                          static_cast<uint32_t>(image[after.checksumOffset + 3]) << 24;
  if (stored != 0) Check(stored == PeChecksum(image, after.checksumOffset));

  param_block::MemoryBlockSource source(image.data(), image.size());
  param_block::ChainObserver quiet;
  const auto blocks = param_block::ReadBlockChain(source, image.size(), quiet);
  Check(!blocks.empty());
  Check(blocks.back().offset == oldSize && blocks.back().length == data.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(bytes + 1), size - 1);
  std::string json;
  switch (bytes[0] % 3) {
    case 0:
      if (StampJsonFromFile(text, &json).empty()) CheckAcceptedAgain(json);
      break;
    case 1: {
      std::vector<std::string> pairs;
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        pairs.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      if (StampJsonFromPairs(pairs, &json).empty()) CheckAcceptedAgain(json);
      break;
    }
    default:
      CheckStamp(std::vector<uint8_t>(text.begin(), text.end()));
      break;
  }
  return 0;
}
