/*
 * Keeps the off-screen DIB section of a window and copies dirty rectangles from it to a target DC.
 * Fit recreates the bitmap only when the requested size changes, and CopyTo selects the bitmap
 * into a temporary memory DC for one BitBlt.
 */
#include "toolkit/back_buffer_win.h"

#include <algorithm>

#include "log/log_modules.h"
#include "log/run_log.h"

namespace toolkit {

// size_ holds the requested size, which may be zero, while the bitmap is at least 1 x 1; the clamp
// here reports the bitmap's real width.
int BackBuffer::Width() const { return std::max(1, size_.width); }

int BackBuffer::Height() const { return std::max(1, size_.height); }

bool BackBuffer::Fit(HDC dc, Size size) {
  // After a failed Fit bitmap_ is empty, so the next call tries again even at the same size.
  if (bitmap_ && size_ == size) return true;
  bitmap_.Reset();
  bits_ = nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = std::max(1, size.width);
  info.bmiHeader.biHeight = -std::max(1, size.height);  // top-down, as GDI+ expects its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  bitmap_.Reset(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
  if (!bitmap_) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"CreateDIBSection failed. error code: " << ::GetLastError();
    return false;
  }
  // Recorded only on success, so a failure never leaves a size without a bitmap.
  size_ = size;
  return true;
}

void BackBuffer::CopyTo(HDC dc, const RECT& dirty) const {
  const ScopedCreatedDc memory(::CreateCompatibleDC(dc));
  if (!memory) return;
  // The previous object is put back before the temporary DC is deleted, so the bitmap is not left
  // selected into it.
  const HGDIOBJ old = ::SelectObject(memory.Get(), bitmap_.Get());
  ::BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, memory.Get(), dirty.left,
           dirty.top, SRCCOPY);
  ::SelectObject(memory.Get(), old);
}

}  // namespace toolkit
