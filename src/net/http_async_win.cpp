/*
 * Turns WinHTTP status notifications into AsyncCall completions, each carrying a status, an error
 * and a byte count that the pump or the waiting thread then acts on.
 */
#include "net/http_async_win.h"

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* call = reinterpret_cast<AsyncCall*>(context);
  if (call == nullptr) return;  // the session's and connection's own notifications
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      call->Complete(status, 0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      // Here info points to the number of bytes available to read.
      call->Complete(status, 0, *static_cast<DWORD*>(info));
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      call->Complete(status, 0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      DWORD error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
      // A zero error is replaced so a failing status never reaches the call with error 0.
      call->Complete(status, error != 0 ? error : ERROR_WINHTTP_INTERNAL_ERROR, 0);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // Drops the handle's reference; whichever of the two references goes last deletes the call.
      call->Release();
      break;
    default:
      break;
  }
}
