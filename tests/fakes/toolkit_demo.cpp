// A skinned window for the toolkit's Wine tests: loads a layout from a zip file, applies what the command
// line asks, runs the window modally and prints every notification on stdout.
//
//   toolkit_demo.exe ZIP|MODULE LAYOUT [--resource ID] [--texts FILE] [--title TEXT] [--show NAME] [--hide NAME]
//       [--set NAME=TEXT] [--value NAME=N] [--bkimage NAME=PATH] [--timer NAME:ID:PERIOD]
//       [--close-on NAME=CODE] [--quit-on NAME=CODE] [--minimize-on NAME] [--report-text NAME]
//       [--focus NAME] [--has PATH] [--owned 1]
//
// Lines written: "created <left>,<top>,<right>,<bottom> work <left>,<top>,<right>,<bottom>", "has <path> 0|1",
// "notify windowinit", "notify click <name>" (an option adds " selected=0|1", --report-text names add
// " <name>=<text>"; an owned window adds " owner-enabled=0|1"), "notify timer <name> <id>", "iconic 0|1"
// after a minimise (which then closes the window with 3), and last "result <code>" (then "quit <code>"
// when a WM_QUIT came back out of the loop, and "owner-enabled 0|1" for an owned window); the result is
// also the exit code.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/controls_win.h"
#include "toolkit/dpi_awareness_win.h"
#include "toolkit/skin_resources_win.h"
#include "toolkit/skin_window_win.h"
#include "util/text_convert.h"

namespace {

void Say(const std::wstring& line) {
  std::printf("%s\n", WideToUtf8(line).c_str());
  std::fflush(stdout);
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>* bytes) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

std::pair<std::wstring, std::wstring> Split(const std::wstring& text, wchar_t separator) {
  const size_t at = text.find(separator);
  if (at == std::wstring::npos) return {text, std::wstring()};
  return {text.substr(0, at), text.substr(at + 1)};
}

class DemoWindow : public toolkit::SkinWindow {
 public:
  std::map<std::wstring, UINT> closeOn;
  std::map<std::wstring, int> quitOn;
  std::wstring minimizeOn;
  std::vector<std::wstring> reportText;
  std::vector<std::pair<std::wstring, std::pair<UINT, UINT>>> timers;

  void OnPrepare() override {
    for (const auto& [name, timer] : timers) {
      if (toolkit::Control* control = FindControl(name)) control->SetTimer(timer.first, timer.second);
    }
  }

  void Notify(toolkit::Notification& n) override {
    std::wstring line = L"notify " + n.type;
    if (n.type == toolkit::kNotifyClick) {
      line += L" " + n.senderName;
      if (auto* option = dynamic_cast<toolkit::Option*>(n.sender)) {
        line += option->IsSelected() ? L" selected=1" : L" selected=0";
      }
      for (const std::wstring& name : reportText) {
        if (toolkit::Control* control = FindControl(name)) line += L" " + name + L"=" + control->GetText();
      }
      if (HWND owner = ::GetWindow(GetHWND(), GW_OWNER)) {
        line += ::IsWindowEnabled(owner) ? L" owner-enabled=1" : L" owner-enabled=0";
      }
      const auto close = closeOn.find(n.senderName);
      if (close != closeOn.end()) Close(close->second);
      const auto quit = quitOn.find(n.senderName);
      if (quit != quitOn.end()) ::PostQuitMessage(quit->second);
      if (n.senderName == minimizeOn) {
        Say(line);
        Minimize();
        line = ::IsIconic(GetHWND()) ? L"iconic 1" : L"iconic 0";
        Close(3);  // a minimised window cannot be clicked any more
      }
    } else if (n.type == toolkit::kNotifyTimer) {
      line += L" " + n.senderName + L" " + std::to_wstring(n.timerId);
    }
    Say(line);
    SkinWindow::Notify(n);
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    Say(L"usage: toolkit_demo ZIP LAYOUT [options]");
    return 2;
  }
  toolkit::RequestSystemDpiAwareness();

  // ZIP is a zip file, or a module whose resource "ZIPRES" --resource ID holds the archive.
  std::vector<uint8_t> archive;
  bool opened = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::wstring(argv[i]) != L"--resource") continue;
    HMODULE module = ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    opened = module != nullptr &&
             toolkit::SkinResources::Instance().OpenArchiveFromResource(module, _wtoi(argv[i + 1]), L"ZIPRES");
  }
  if (!opened && (!ReadWholeFile(argv[1], &archive) ||
                  !toolkit::SkinResources::Instance().OpenArchive(archive.data(), archive.size()))) {
    Say(L"cannot open archive");
    return 3;
  }

  DemoWindow window;
  window.SetSkinFile(argv[2]);
  std::wstring title = L"ToolkitDemo";
  std::vector<std::pair<std::wstring, std::wstring>> actions;
  for (int i = 3; i + 1 < argc; i += 2) actions.emplace_back(argv[i], argv[i + 1]);

  std::map<std::wstring, std::wstring> texts;
  for (const auto& [option, value] : actions) {
    if (option == L"--title") title = value;
    if (option == L"--texts") {
      std::vector<uint8_t> bytes;
      if (!ReadWholeFile(value, &bytes)) {
        Say(L"cannot read texts");
        return 3;
      }
      const std::wstring all = Utf8ToWide(std::string(bytes.begin(), bytes.end()));
      size_t start = 0;
      while (start < all.size()) {
        size_t end = all.find(L'\n', start);
        if (end == std::wstring::npos) end = all.size();
        std::wstring line = all.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        const auto [id, text] = Split(line, L'=');
        if (!id.empty()) texts[id] = text;
        start = end + 1;
      }
    }
  }
  toolkit::SkinResources::Instance().SetTextLookup([texts](const std::wstring& id) {
    const auto found = texts.find(id);
    return found != texts.end() ? found->second : id;
  });
  for (const auto& [option, value] : actions) {
    const auto [name, argument] = Split(value, option == L"--timer" ? L':' : L'=');
    if (option == L"--close-on") window.closeOn[name] = static_cast<UINT>(_wtoi(argument.c_str()));
    if (option == L"--quit-on") window.quitOn[name] = _wtoi(argument.c_str());
    if (option == L"--minimize-on") window.minimizeOn = value;
    if (option == L"--report-text") window.reportText.push_back(value);
    if (option == L"--timer") {
      const auto [id, period] = Split(argument, L':');
      window.timers.push_back({name, {static_cast<UINT>(_wtoi(id.c_str())), static_cast<UINT>(_wtoi(period.c_str()))}});
    }
    if (option == L"--has") {
      Say(L"has " + value + (toolkit::SkinResources::Instance().HasFile(value) ? L" 1" : L" 0"));
    }
  }

  HWND owner = nullptr;
  for (const auto& [option, value] : actions) {
    if (option == L"--owned") {
      owner = ::CreateWindowExW(0, L"STATIC", L"ToolkitDemoOwner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
  }
  if (window.Create(owner, title.c_str(), 0x96C80000, WS_EX_WINDOWEDGE) == nullptr) {
    Say(L"create failed");
    return 4;
  }
  for (const auto& [option, value] : actions) {
    const auto [name, argument] = Split(value, L'=');
    toolkit::Control* control = window.FindControl(name);
    if (option == L"--show" || option == L"--hide") {
      if (control != nullptr) control->SetVisible(option == L"--show");
    } else if (option == L"--set") {
      if (control != nullptr) control->SetText(argument);
    } else if (option == L"--value") {
      if (auto* bar = window.FindControl<toolkit::ProgressBar>(name)) bar->SetValue(_wtoi(argument.c_str()));
    } else if (option == L"--bkimage") {
      if (control != nullptr) control->SetBkImage(argument);
    } else if (option == L"--focus") {
      if (control != nullptr) control->SetFocus();
    }
  }

  window.CenterWindow();
  RECT rect{};
  ::GetWindowRect(window.GetHWND(), &rect);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const auto four = [](const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
  };
  Say(L"created " + four(rect) + L" work " + four(work));

  const UINT result = window.ShowModal();
  Say(L"result " + std::to_wstring(result));
  MSG quit{};
  if (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) Say(L"quit " + std::to_wstring(quit.wParam));
  if (owner != nullptr) {
    Say(::IsWindowEnabled(owner) ? L"owner-enabled 1" : L"owner-enabled 0");
    ::DestroyWindow(owner);
  }
  return static_cast<int>(result);
}
