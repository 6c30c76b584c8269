// The channel's values: the parameter blocks stamped onto the end of the program's own file.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "config/global_config.h"
#include "config/param_block.h"
#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/scoped_handle_win.h"
#include "util/text_convert.h"

namespace {

// Reads the program's own file by offset; the handle stays open for the whole walk.
class SelfFileSource : public param_block::BlockSource {
 public:
  explicit SelfFileSource(HANDLE file) : file_(file) {}
  // A positioned read: the 64-bit offset is split across the OVERLAPPED's two 32-bit halves, so
  // 0x100000010 becomes Offset 0x10 and OffsetHigh 1, and no file pointer carries over between
  // reads. Only a read of all `length` bytes returns 0; a short one, as at the end of the file,
  // returns kErrorHandleEof.
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(file_, buffer, length, &read, &position)) return ::GetLastError();
    return read == length ? 0 : param_block::kErrorHandleEof;
  }

 private:
  HANDLE file_;
};

// What the walk met, kept so that InitParamsFromSelf writes the lines itself and they carry its name.
struct ChainEvent {
  // One kind per ChainObserver callback, so the replay in InitParamsFromSelf can give each its own
  // level and text.
  enum Kind { kHeaderReadFailed, kChainEnded, kDataReadFailed, kDigestMismatch, kParseFailed, kBlockFound };
  // text1 carries the trailer's digest or the parse message and text2 the computed digest; other
  // kinds leave both empty.
  ChainEvent(Kind kind, uint32_t code = 0, const void* buffer = nullptr, std::string text1 = {},
             std::string text2 = {})
      : kind(kind), code(code), buffer(buffer), text1(std::move(text1)), text2(std::move(text2)) {}
  Kind kind;
  uint32_t code;
  const void* buffer;  // only an address for the log; the data is gone by then
  std::string text1;
  std::string text2;
};

class ChainEvents : public param_block::ChainObserver {
 public:
  std::vector<ChainEvent> events;
  void HeaderReadFailed(uint32_t code) override { events.push_back({ChainEvent::kHeaderReadFailed, code}); }
  void ChainEnded() override { events.push_back({ChainEvent::kChainEnded}); }
  void DataReadFailed(uint32_t code) override { events.push_back({ChainEvent::kDataReadFailed, code}); }
  void DigestMismatch(const std::string& trailerDigest, const std::string& computed) override {
    events.push_back({ChainEvent::kDigestMismatch, 0, nullptr, trailerDigest, computed});
  }
  void ParseFailed(const void* buffer, const char* message) override {
    // The message becomes an owned string here, because the exception's text is gone once the
    // walk's catch block ends.
    events.push_back({ChainEvent::kParseFailed, 0, buffer, message});
  }
  void BlockFound(const void* buffer) override { events.push_back({ChainEvent::kBlockFound, 0, buffer}); }
};

}  // namespace

// Reads this program's own file from its end, walks the stamped blocks, logs what the walk met in
// order, applies the blocks to fresh LaunchParams and stores them. A failure before the walk
// returns with params_ left as it was.
void GlobalConfig::InitParamsFromSelf() {
  wchar_t selfPath[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  ScopedFileHandle file(::CreateFileW(selfPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  if (!file || !::GetFileSizeEx(file.Get(), &size)) {
    // An unopened file has no size either; its own error says more than the size query's.
    const DWORD error = ::GetLastError();
    RUN_LOG(LogLevel::Error, log_module::kConfig) << L"get file size failed. error code: " << error;
    return;
  }

  // source keeps only the raw handle; file is declared first, so it is closed only after source is
  // gone.
  SelfFileSource source(file.Get());
  ChainEvents walk;
  const std::vector<param_block::FoundBlock> blocks =
      param_block::ReadBlockChain(source, static_cast<uint64_t>(size.QuadPart), walk);
  for (const ChainEvent& event : walk.events) {
    switch (event.kind) {
      case ChainEvent::kHeaderReadFailed:
        RUN_LOG(LogLevel::Error, log_module::kConfig) << L"read extern data header failed. error code: " << event.code;
        break;
      case ChainEvent::kChainEnded:
        // A walk that reads every block also stops at the first trailer without magic, so this
        // line appears even on runs where all blocks were read.
        RUN_LOG(LogLevel::Warn, log_module::kConfig) << L"check magic failed or length is zero";
        break;
      case ChainEvent::kDataReadFailed:
        RUN_LOG(LogLevel::Warn, log_module::kConfig) << L"read extern data failed. error code: " << event.code;
        break;
      case ChainEvent::kDigestMismatch:
        RUN_LOG(LogLevel::Error, log_module::kConfig) << L"extern data md5 is not equal to header md5. header md5: "
                                            << event.text1 << L" data md5: " << event.text2;
        break;
      case ChainEvent::kParseFailed:
        RUN_LOG(LogLevel::Info, log_module::kConfig) << L"parse the inject data: " << event.buffer << L" failed. exception: "
                                           << event.text1;
        break;
      case ChainEvent::kBlockFound:
        RUN_LOG(LogLevel::Info, log_module::kConfig) << L"find the inject data: " << event.buffer;
        break;
    }
  }

  // An error from applying is only logged; the names are still checked and the parameters are
  // taken as they stand.
  LaunchParams params;
  const std::string error = ApplyBlockChain(blocks, params);
  if (!error.empty()) RUN_LOG(LogLevel::Error, log_module::kConfig) << L"init params from json failed. exception: " << error;
  // Each value reported here gets its own error line that names its key and carries
  // ERROR_INVALID_NAME.
  for (const RefusedValue& refused : RefuseNonPlainNames(params)) {
    RUN_LOG(LogLevel::Error, log_module::kConfig) << L"refuse " << refused.key << L" [" << Utf8ToWide(refused.value)
                                        << L"]: not a plain file name. error code: " << ERROR_INVALID_NAME;
  }
  // params is moved-from after this call, so the lines below read params_ instead.
  TakeLaunchParams(std::move(params));

  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"need install pkg [" << params_.pkgName << L"]";
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"OrvoDownloader inner SupplyId [" << params_.supplyId << L"]";
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"OrvoDownloader inner buildid [" << std::to_wstring(params_.buildId) << L"]";
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"OrvoDownloader inner appid [" << params_.sourceId << L"]";
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"Background png number: " << params_.bkgPngNumber;
}

// Both wide strings are converted before the move, because after it params no longer holds their
// text.
void GlobalConfig::TakeLaunchParams(LaunchParams params) {
  title_ = Utf8ToWide(params.title);
  gameName_ = Utf8ToWide(params.gameName);
  params_ = std::move(params);
}
