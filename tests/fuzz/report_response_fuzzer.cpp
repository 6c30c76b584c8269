// Responses from the report service: the header check, the deciphering and the length-prefixed body with
// its address list. Input that starts with an even byte is taken as a response on the wire; with an odd
// byte the rest is enciphered first, so the body and address parsing see arbitrary deciphered bytes too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "report/component/report_packet.h"

namespace {

const dr::TeaCipher kCipher = dr::TeaCipher::FromText("Kelvara#Rpt2026!");

void ParseBody(std::span<const uint8_t> payload) {
  if (const auto body = dr::DecodeResponseBody(kCipher, payload)) {
    const auto addresses = dr::ParseResponseAddresses(*body);
    if (!addresses.empty() && addresses.size() * 4 + 2 > body->size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> input(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    const auto header = dr::ParseResponseHeader(input);
    if (!header) return 0;
    if (header->length < dr::kResponseHeaderSize || header->length > dr::kMaxPacketSize) __builtin_trap();
    const size_t end = std::min<size_t>(header->length, input.size());
    ParseBody(input.subspan(dr::kResponseHeaderSize, end - dr::kResponseHeaderSize));
  } else {
    const auto enciphered = dr::EncipherPayload(kCipher, input, [](uint8_t* out, size_t n) {
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 37 + 11);
    });
    const auto back = dr::DecipherPayload(kCipher, enciphered);
    if (!back || !std::equal(back->begin(), back->end(), input.begin(), input.end())) __builtin_trap();
    ParseBody(enciphered);
  }
  return 0;
}
