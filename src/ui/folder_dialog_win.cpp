/*
 * PickFolder runs the shell folder dialog on a new thread through RunDialog and hands it a
 * FolderRequest that lives on the caller's stack. This works because the caller does not return
 * until that thread has ended, and it reads the result only after that. While it waits, the
 * calling thread dispatches its own messages so that its windows keep answering.
 */
#include "ui/folder_dialog_win.h"

#include <ole2.h>
#include <shlobj.h>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/scoped_handle_win.h"

namespace {

constexpr UINT kDialogFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;  // 0x43
constexpr size_t kPathCapacity = MAX_PATH + 1;

struct FolderRequest {
  HWND owner = nullptr;
  std::wstring title;
  std::wstring path;
  bool chosen = false;
};

DWORD WINAPI RunDialog(void* parameter) {
  auto* request = static_cast<FolderRequest*>(parameter);
  const HRESULT ole = ::OleInitialize(nullptr);
  BROWSEINFOW info{};
  info.hwndOwner = request->owner;
  info.lpszTitle = request->title.c_str();
  info.ulFlags = kDialogFlags;
  ScopedTaskMemory<PIDLIST_ABSOLUTE> item(::SHBrowseForFolderW(&info));
  if (item.Valid()) {
    wchar_t buffer[kPathCapacity] = {};
    // The call fails for a chosen item that has no file-system path, such as a virtual folder, and
    // `chosen` then stays false.
    request->chosen = ::SHGetPathFromIDListW(item.Get(), buffer) != FALSE;
    if (request->chosen) request->path = buffer;
  }
  if (SUCCEEDED(ole)) ::OleUninitialize();
  return 0;
}

}  // namespace

bool PickFolder(HWND owner, const std::wstring& title, std::wstring* path) {
  FolderRequest request;
  request.owner = owner;
  request.title = title;
  ScopedHandle thread(::CreateThread(nullptr, 0, RunDialog, &request, 0, nullptr));
  if (!thread) {
    RUN_LOG(LogLevel::Error, log_module::kWindow) << L"start folder dialog thread failed. error code: " << ::GetLastError();
    return false;
  }
  bool quit = false;
  WPARAM quitCode = 0;
  HANDLE handles[] = {thread.Get()};
  // WAIT_OBJECT_0 means the dialog thread has ended. Any other return means input arrived, and it
  // is drained before waiting again.
  while (::MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is remembered rather than acted on, so the dialog still finishes and the request
      // is still read.
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  // The quit is posted again so that the caller's own loop still receives it with its code.
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  if (!request.chosen) return false;
  *path = request.path;
  return true;
}
