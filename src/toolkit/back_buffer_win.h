// The 32-bit top-down bitmap a window is drawn into before it is copied to the screen in one step, so a
// repaint never shows half a picture. It owns the bitmap and remakes it when the window's size changes.
#pragma once

#include <windows.h>

#include "toolkit/skin_values.h"
#include "util/scoped_handle_win.h"

namespace toolkit {

class BackBuffer {
 public:
  // Makes sure the bitmap has `size` (at least 1 x 1); false (logged) when it cannot be made.
  bool Fit(HDC dc, Size size);
  // The pixels, four bytes each, `Width() * 4` bytes a row; valid after a successful Fit.
  void* Bits() const { return bits_; }
  int Width() const;
  int Height() const;
  // Copies the part `dirty` to the same place on `dc`.
  void CopyTo(HDC dc, const RECT& dirty) const;

 private:
  ScopedGdiObject<HBITMAP> bitmap_;
  void* bits_ = nullptr;
  Size size_;
};

}  // namespace toolkit
