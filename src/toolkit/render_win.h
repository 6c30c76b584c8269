// Drawing resources of one skinned window: its fonts (with fallbacks for families and scripts the
// system lacks), its images (decoded once from the skin archive) and the few drawing operations the
// controls share. Everything is drawn with GDI+ into a 32-bit back buffer, so colours keep their alpha.
#pragma once

#include <windows.h>
#include <objidl.h>  // needed by gdiplus.h under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout_desc.h"
#include "toolkit/skin_values.h"
#include "util/scoped_handle_win.h"

namespace toolkit {

// Starts GDI+ on first use; it stays up until the process ends, since bitmaps and fonts may outlive
// any single window. False when it cannot start.
bool EnsureGdiplus();

class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  void Load(const std::vector<FontDesc>& descs);

  // The font with this id (any other id: the first font) in a family that can show `text`. A family
  // the system lacks falls back to the sans-serif face the font mapper offers; when that face has no
  // glyphs for some characters of `text` (Chinese, Korean, ...), a face that has them is used.
  const Gdiplus::Font* Get(int id, std::wstring_view text);
  // The same font for GDI, for the edit box.
  HFONT GdiFont(int id);
  int PixelSize(int id);

 private:
  struct Entry {
    FontDesc desc;
    std::wstring requestedFace;
    std::wstring face;  // what is actually drawn with
    std::unique_ptr<Gdiplus::Font> font;
    ScopedGdiObject<HFONT> gdiFont;
    std::map<std::wstring, std::unique_ptr<Gdiplus::Font>> fallbacks;  // by the characters it was chosen for
  };

  Entry* Find(int id);
  Entry* Default();
  std::wstring ResolveFace(const std::wstring& requested, int size);
  std::unique_ptr<Gdiplus::Font> MakeFont(const Entry& entry, const std::wstring& face) const;
  std::wstring MissingCharacters(HFONT font, std::wstring_view text) const;
  std::wstring FaceFor(Entry& entry, const std::wstring& missing);

  std::vector<Entry> entries_;
  ScopedCreatedDc measureDc_;  // a memory DC for asking GDI about faces and glyphs
  std::unique_ptr<Gdiplus::Font> lastResort_;
};

class ImageCache {
 public:
  // The decoded image of an archive path, or null (logged once) when it is missing or not an image.
  // PNG, JPEG, BMP and GIF are recognised by content, whatever the file name says.
  Gdiplus::Bitmap* Get(const std::wstring& path);
  void Clear() { images_.clear(); }

 private:
  std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> images_;  // null entries remember failures
};

Gdiplus::Color ToColor(Argb argb);
Gdiplus::RectF ToRectF(const Rect& rect);

void FillRect(Gdiplus::Graphics& graphics, const Rect& rect, Argb colour);
// A border of `size` pixels drawn inside the rectangle.
void DrawBorder(Gdiplus::Graphics& graphics, const Rect& rect, Argb colour, int size);
// The whole image stretched over `dest`.
void DrawImage(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* image, const Rect& dest);

struct TextStyle {
  const Gdiplus::Font* font = nullptr;
  Argb colour = 0xFF000000;
  HAlign align = HAlign::kLeft;
  VAlign valign = VAlign::kCenter;
  bool multiline = false;
};
void DrawText(Gdiplus::Graphics& graphics, std::wstring_view text, const Rect& rect, const TextStyle& style);
// Height of `text` wrapped to `width` pixels.
int MeasureTextHeight(std::wstring_view text, const Gdiplus::Font* font, int width);

}  // namespace toolkit
