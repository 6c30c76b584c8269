// Desktop shortcuts through the shell link object. COM must be initialised on the calling thread.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "util/paths.h"
#include "util/scoped_handle_win.h"
#include "util/shortcuts.h"

#include "util/safe_names.h"

namespace {

constexpr const wchar_t* kMarketProgram = L"\\Mercato.exe";

}  // namespace

long CreateDesktopShortcut(const std::wstring& target, const std::wstring& linkName, const wchar_t* arguments,
                           const std::wstring& description, const wchar_t* iconPath) {
  // Only ever a file in the desktop folder itself.
  if (!IsPlainName(linkName)) return E_INVALIDARG;
  wchar_t desktop[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOP | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, desktop))) {
    return 1;
  }
  const std::wstring linkFile = std::wstring(desktop) + L"\\" + linkName;
  if (PathExists(linkFile)) ::DeleteFileW(linkFile.c_str());

  ScopedComPtr<IShellLinkW> link;
  HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.Receive()));
  if (FAILED(hr)) return hr;
  link->SetPath(target.c_str());
  link->SetDescription(description.c_str());
  if (arguments != nullptr) link->SetArguments(arguments);
  if (iconPath != nullptr) link->SetIconLocation(iconPath, 0);

  ScopedComPtr<IPersistFile> file;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()));
  if (FAILED(hr)) return hr;
  return file->Save(linkFile.c_str(), TRUE);
}

long CreateGameDesktopLink(const std::wstring& marketFolder, const std::wstring& pkg, const std::wstring& linkName,
                           const std::wstring& extraArg, const wchar_t* iconPath) {
  const std::wstring target = marketFolder + kMarketProgram;
  const std::wstring arguments = L" -startpkg " + pkg + L" " + extraArg + L" -from DesktopLink";
  // The name is shown as given; only the file it is stored in must be a name Windows can hold.
  return CreateDesktopShortcut(target, ShortcutFileName(linkName, pkg) + L".lnk", arguments.c_str(), linkName,
                               iconPath);
}

long CreateBrandDesktopLink(const std::wstring& target, bool international) {
  const std::wstring name = international ? L"Riverlet" : L"Sollum\u52a9\u624b";
  return CreateDesktopShortcut(target, name + L".lnk", nullptr, name, nullptr);
}
