// The channel stamping tool: writes a parameter block onto a copy of the (signed) program, and shows
// the blocks a file carries with the configuration the program would take from them.
//
//   orvo_stamp stamp INPUT OUTPUT --json FILE
//   orvo_stamp stamp INPUT OUTPUT key=value...
//   orvo_stamp show FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/launch_params.h"
#include "config/param_block.h"
#include "stamp/pe_file.h"
#include "stamp/stamp_values.h"

namespace {

// Exit codes: kRefused when an understood request cannot be carried out (unreadable file, bad
// value, unstampable image), kUsage when the command line itself is malformed; success returns 0.
constexpr int kRefused = 1;
constexpr int kUsage = 2;

// Prints the synopsis to stderr and returns kUsage, so callers can return its result directly.
int Usage() {
  std::cerr << "usage: orvo_stamp stamp INPUT OUTPUT (--json FILE | key=value...)\n"
               "       orvo_stamp show FILE\n";
  return kUsage;
}

// Reports the reason on stderr, prefixed with the tool name, and yields kRefused.
int Refuse(const std::string& why) {
  std::cerr << "orvo_stamp: " << why << "\n";
  return kRefused;
}

// Reaching end of file is still success; only an open failure or a hard read error (badbit) gives
// false. An empty file gives an empty vector and true.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A failed open or write leaves the stream failed, so the state returned by flush reports either.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// Values are checked first, then the image is read, the block is appended in memory and the result
// goes to OUTPUT; INPUT is only read.
int Stamp(const std::vector<std::string>& args) {
  // Needs INPUT, OUTPUT and at least one more argument: either --json or the first pair.
  if (args.size() < 3) return Usage();
  const std::string& input = args[0];
  const std::string& output = args[1];
  std::string json;
  std::string error;
  if (args[2] == "--json") {
    // --json takes exactly one file; pairs after it are a usage error, not merged in.
    if (args.size() != 4) return Usage();
    std::vector<uint8_t> text;
    if (!ReadFile(args[3], &text)) return Refuse("cannot read " + args[3]);
    error = StampJsonFromFile(std::string(text.begin(), text.end()), &json);
  } else {
    // Everything after OUTPUT is a pair, so "stamp a b x=1 y=2" passes {"x=1", "y=2"}.
    error = StampJsonFromPairs(std::vector<std::string>(args.begin() + 2, args.end()), &json);
  }
  // A bad key or value is refused before INPUT is even opened.
  if (!error.empty()) return Refuse(error);

  std::vector<uint8_t> image;
  if (!ReadFile(input, &image)) return Refuse("cannot read " + input);
  // The data is padded before the trailer is encoded, so the trailer describes exactly the bytes
  // that are written.
  const std::string data = param_block::PadJsonText(json);
  const auto trailer = param_block::EncodeTrailer(data);
  // AppendBlock parses the PE headers and, in a signed image, grows the certificate table to take
  // in the block; its reason is prefixed with the input path.
  error = AppendBlock(image, data + std::string(trailer.begin(), trailer.end()));
  if (!error.empty()) return Refuse(input + ": " + error);
  if (!WriteFile(output, image)) return Refuse("cannot write " + output);
  // The size shown is that of the padded data, which can be larger than the JSON text printed
  // after it.
  std::cout << output << ": stamped " << data.size() << " + " << param_block::kTrailerSize << " bytes: " << json
            << "\n";
  return 0;
}

// The walk in the program's own words, newest block first as it is met.
class WalkPrinter : public param_block::ChainObserver {
 public:
  void HeaderReadFailed(uint32_t code) override { Line("read extern data header failed. error code: " + std::to_string(code)); }
  // Printed when the walk stops at a trailer whose magic check fails or whose length is zero.
  void ChainEnded() override { Line("check magic failed or length is zero"); }
  void DataReadFailed(uint32_t code) override { Line("read extern data failed. error code: " + std::to_string(code)); }
  // Both digests are printed as given: the one stored in the trailer and the one computed over the
  // data read.
  void DigestMismatch(const std::string& trailer, const std::string& computed) override {
    Line("extern data md5 is not equal to header md5. header md5: " + trailer + " data md5: " + computed);
  }
  void ParseFailed(const void*, const char* message) override {
    Line(std::string("parse the inject data failed. exception: ") + message);
  }
  void BlockFound(const void*) override { Line("find the inject data"); }

 private:
  static void Line(const std::string& text) { std::cout << "  " << text << "\n"; }
};

// ordered_json keeps insertion order, so the configuration is printed in this fixed order rather
// than sorted by key.
nlohmann::ordered_json Configuration(const LaunchParams& p) {
  return {{"buildid", p.buildId},
          {"supplyid", p.supplyId},
          {"international", p.international},
          {"pkgName", p.pkgName},
          {"area", p.area},
          {"silentMode", p.silentMode},
          {"marketExternParams", p.marketExternParams},
          {"sourceid", p.sourceId},
          {"bkgPngNumber", p.bkgPngNumber},
          {"createMarketIcon", p.createMarketIcon},
          {"installMarket", p.installMarket},
          {"installUI", p.installUI},
          {"installRootfs", p.installRootfs},
          {"installVDI", p.installVDI},
          {"installVDI71", p.installVDI71},
          {"installVmbox", p.installVmbox},
          {"gameName", p.gameName},
          {"title", p.title}};
}

// A PE parse error is printed but does not stop the walk, so blocks can still be listed from a
// file that is not a PE image.
int Show(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::vector<uint8_t> image;
  if (!ReadFile(args[0], &image)) return Refuse("cannot read " + args[0]);

  std::cout << args[0] << ": " << image.size() << " bytes\n";
  PeLayout layout;
  const std::string peError = ParsePe(image, &layout);
  if (!peError.empty()) {
    std::cout << "  " << peError << "\n";
  } else if (layout.signedImage()) {
    // Widening to 64 bits keeps offset plus size from wrapping; AppendBlock stamps a signed image
    // only when this sum equals the file size.
    std::cout << "  certificate table at " << layout.certificateOffset << ", " << layout.certificateSize << " bytes"
              << (static_cast<uint64_t>(layout.certificateOffset) + layout.certificateSize == image.size()
                      ? " (ends the file)"
                      : " (does not end the file)")
              << "\n";
  } else {
    std::cout << "  no certificate table\n";
  }

  std::cout << "walk from the end of the file:\n";
  // The walk reads from the in-memory image and starts at its size, the end of the file.
  param_block::MemoryBlockSource source(image.data(), image.size());
  WalkPrinter printer;
  // The returned list is the one ApplyBlockChain consumes below, so its order is the order printed
  // as applied.
  const std::vector<param_block::FoundBlock> blocks = param_block::ReadBlockChain(source, image.size(), printer);

  std::cout << "blocks in the order they are applied (" << blocks.size() << "):\n";
  for (size_t i = 0; i < blocks.size(); ++i) {
    const param_block::FoundBlock& b = blocks[i];
    std::cout << "  [" << i + 1 << "] data at " << b.offset << ", " << b.length << " bytes, md5 " << b.digest << "\n"
              << "      " << b.json << "\n";
  }

  LaunchParams params;
  // An error is reported, but the configuration is still printed from whatever params holds after
  // the call.
  const std::string error = ApplyBlockChain(blocks, params);
  if (!error.empty()) std::cout << "applying stopped: " << error << "\n";
  // Each value that fails the plain-file-name check is listed on its own line before the
  // configuration is printed.
  for (const RefusedValue& refused : RefuseNonPlainNames(params)) {
    std::cout << "refused " << refused.key << " [" << refused.value << "]: not a plain file name\n";
  }
  std::cout << "configuration:\n";
  const nlohmann::ordered_json configuration = Configuration(params);
  // dump prints each value as JSON, so strings appear quoted and booleans as true or false.
  for (const auto& [key, value] : configuration.items()) std::cout << "  " << key << ": " << value.dump() << "\n";
  return 0;
}

}  // namespace

// An unknown mode or no mode at all gives the usage text and exit code 2.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (mode == "stamp") return Stamp(args);
  if (mode == "show") return Show(args);
  return Usage();
}
