/*
 * Derives the fingerprints and the identifier's source text from HardwareFacts. It hashes the hex
 * text of the adapter address, the concatenated disk fields and the processor brand with MD5.
 */
#include "machineid/fingerprints.h"

#include "util/md5.h"

namespace KxMacID {

std::string Md5HexOf(const std::string& text) {
  Md5 md5;
  md5.Update(text.data(), text.size());
  uint8_t digest[16];
  md5.Final(digest);
  return FormatMachineId(digest);
}

std::string AdapterAddressHex(const AdapterAddress& address) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // Each byte gives two lower-case digits, high nibble first, so the fallback address yields
  // "1a2b3c4d5e6f".
  for (uint8_t byte : address) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

bool IsAllZero(const AdapterAddress& address) {
  for (uint8_t byte : address) {
    if (byte != 0) return false;
  }
  return true;
}

Fingerprints MakeFingerprints(const HardwareFacts& facts) {
  Fingerprints prints;
  prints.adapter = Md5HexOf(AdapterAddressHex(facts.adapter));
  // Serial, model and firmware are joined with no separator, so only their concatenation shapes
  // the disk fingerprint.
  if (facts.disk) prints.disk = Md5HexOf(facts.disk->serial + facts.disk->model + facts.disk->firmware);
  if (facts.cpuBrand) prints.processor = Md5HexOf(*facts.cpuBrand);
  return prints;
}

std::string BuildSourceText(const HardwareFacts& facts, bool appendCpuBrand) {
  std::string text = AdapterAddressHex(facts.adapter);
  if (facts.disk) text += facts.disk->serial + facts.disk->model + facts.disk->firmware;
  if (appendCpuBrand && facts.cpuBrand) text += *facts.cpuBrand;
  return text;
}

}  // namespace KxMacID
