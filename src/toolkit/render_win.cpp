/*
 * Turns skin descriptions into GDI+ drawing: fonts, decoded images and the shared fill, border,
 * image and text operations the controls paint with. A FontSet resolves each requested family once
 * at Load and keeps a parallel GDI font, so a shared memory DC can ask GDI which characters of a
 * text have no glyph. When some are missing, Get searches the font mapper by charset for a better
 * face and caches the result per missing-character set. ImageCache decodes archive files once into
 * premultiplied bitmaps and remembers failures as null entries. The text helpers share one
 * StringFormat setup, so drawing and measuring wrap and align the same way.
 */
#include "toolkit/render_win.h"

#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "toolkit/skin_resources_win.h"
#include "util/text_convert.h"

namespace toolkit {
namespace {

// Charsets whose faces cover the scripts the program's languages use beyond Latin; the font mapper
// answers each with the best installed face, so no family names are written down here.
constexpr BYTE kFallbackCharsets[] = {GB2312_CHARSET, CHINESEBIG5_CHARSET, HANGEUL_CHARSET, SHIFTJIS_CHARSET,
                                      THAI_CHARSET,   VIETNAMESE_CHARSET,  RUSSIAN_CHARSET, TURKISH_CHARSET,
                                      GREEK_CHARSET,  EASTEUROPE_CHARSET,  ARABIC_CHARSET,  HEBREW_CHARSET};
// Caps how many distinct missing-character sets one font caches fallbacks for; reaching it empties
// that font's cache.
constexpr size_t kMaxFallbackKeys = 64;

// The negative height asks GDI for a character height of desc.size pixels, matching the UnitPixel
// size MakeFont gives GDI+.
HFONT CreateGdiFont(const std::wstring& face, const FontDesc& desc, BYTE charset) {
  return ::CreateFontW(-desc.size, 0, 0, 0, desc.bold ? FW_BOLD : FW_NORMAL, desc.italic, desc.underline, FALSE,
                       charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FF_SWISS | VARIABLE_PITCH,
                       face.c_str());
}

// Selects the font into the DC only long enough to ask which face the mapper actually chose, then
// restores the previous object; empty for a null font or a failed query.
std::wstring FaceOf(HDC dc, HFONT font) {
  if (font == nullptr) return std::wstring();
  const HGDIOBJ old = ::SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  const int length = ::GetTextFaceW(dc, LF_FACESIZE, face);
  ::SelectObject(dc, old);
  return length > 0 ? std::wstring(face) : std::wstring();
}

// True only for a face GDI+ can build a family from and reports as available; an empty face is
// refused up front.
bool GdiplusHasFamily(const std::wstring& face) {
  if (face.empty()) return false;
  Gdiplus::FontFamily family(face.c_str());
  return family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable();
}

// Copies a family's name into an LF_FACESIZE buffer; empty for a null family or any failing
// status.
std::wstring FamilyName(const Gdiplus::FontFamily* family) {
  if (family == nullptr || family->GetLastStatus() != Gdiplus::Ok) return std::wstring();
  wchar_t name[LF_FACESIZE] = {};
  return family->GetFamilyName(name) == Gdiplus::Ok ? std::wstring(name) : std::wstring();
}

// Maps the three alignments onto near, centre and far. A single line never wraps and ends in an
// ellipsis when cut. Multiline text wraps and trims at a word.
void ConfigureFormat(Gdiplus::StringFormat& format, const TextStyle& style) {
  const auto start = Gdiplus::StringAlignmentNear;
  const auto centre = Gdiplus::StringAlignmentCenter;
  const auto end = Gdiplus::StringAlignmentFar;
  // Any alignment other than left or centre, such as right, falls through to far; the same holds
  // for bottom below.
  format.SetAlignment(style.align == HAlign::kLeft ? start : style.align == HAlign::kCenter ? centre : end);
  format.SetLineAlignment(style.valign == VAlign::kTop ? start : style.valign == VAlign::kCenter ? centre : end);
  if (style.multiline) {
    format.SetTrimming(Gdiplus::StringTrimmingWord);
  } else {
    format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  }
}

}  // namespace

// The lambda runs only once, even across threads, because it initialises a function-local static;
// later calls return the stored outcome without retrying. The token is never handed back, so GDI+
// stays started.
bool EnsureGdiplus() {
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status != Gdiplus::Ok) {
      RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"GdiplusStartup failed. error code: " << static_cast<int>(status);
    }
    return status == Gdiplus::Ok;
  }();
  return started;
}

Gdiplus::Color ToColor(Argb argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

Gdiplus::RectF ToRectF(const Rect& rect) {
  return Gdiplus::RectF(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                        static_cast<Gdiplus::REAL>(rect.Width()), static_cast<Gdiplus::REAL>(rect.Height()));
}

// --- fonts ---------------------------------------------------------------------------------------------

FontSet::FontSet() : measureDc_(::CreateCompatibleDC(nullptr)) {}

FontSet::~FontSet() = default;

// Each description becomes an entry with a resolved face, a GDI+ font and a GDI font made with
// that same face, so glyph checks done through GDI describe what GDI+ draws.
void FontSet::Load(const std::vector<FontDesc>& descs) {
  for (const FontDesc& desc : descs) {
    Entry entry;
    entry.desc = desc;
    entry.requestedFace = Utf8ToWide(desc.face);
    entry.face = ResolveFace(entry.requestedFace, desc.size);
    entry.font = MakeFont(entry, entry.face);
    entry.gdiFont.Reset(CreateGdiFont(entry.face, desc, DEFAULT_CHARSET));
    entries_.push_back(std::move(entry));
  }
}

// Tries in turn the requested family, then the face GDI substitutes for it, then the generic
// sans-serif family, then the first installed family. If every step fails the result is empty.
// Reaching past the first step is always logged.
std::wstring FontSet::ResolveFace(const std::wstring& requested, int size) {
  if (GdiplusHasFamily(requested)) return requested;
  std::wstring face;
  if (measureDc_) {
    FontDesc probe;
    probe.size = size;
    // The probe only needs the size. Its other defaults give a plain, non-bold GDI font, enough to
    // learn which face the mapper picks.
    const ScopedGdiObject<HFONT> font(CreateGdiFont(requested, probe, DEFAULT_CHARSET));
    face = FaceOf(measureDc_.Get(), font.Get());
  }
  if (!GdiplusHasFamily(face)) face = FamilyName(Gdiplus::FontFamily::GenericSansSerif());
  if (!GdiplusHasFamily(face)) {
    Gdiplus::InstalledFontCollection installed;
    Gdiplus::FontFamily first;
    INT found = 0;
    if (installed.GetFamilyCount() > 0 && installed.GetFamilies(1, &first, &found) == Gdiplus::Ok && found == 1) {
      face = FamilyName(&first);
    }
  }
  RUN_LOG(LogLevel::Info, log_module::kToolkit) << L"font family " << requested << L" not installed, using " << face;
  return face;
}

// Combines the bold, italic and underline flags into one GDI+ style. Returns null instead of a
// font GDI+ could not build, so callers test for null rather than for a status.
std::unique_ptr<Gdiplus::Font> FontSet::MakeFont(const Entry& entry, const std::wstring& face) const {
  INT style = Gdiplus::FontStyleRegular;
  if (entry.desc.bold) style |= Gdiplus::FontStyleBold;
  if (entry.desc.italic) style |= Gdiplus::FontStyleItalic;
  if (entry.desc.underline) style |= Gdiplus::FontStyleUnderline;
  auto font = std::make_unique<Gdiplus::Font>(face.c_str(), static_cast<Gdiplus::REAL>(entry.desc.size), style,
                                              Gdiplus::UnitPixel);
  if (font->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return font;
}

// Linear search; with duplicate ids the first loaded entry wins.
FontSet::Entry* FontSet::Find(int id) {
  for (Entry& entry : entries_) {
    if (entry.desc.id == id) return &entry;
  }
  return nullptr;
}

// Loads a single default font on demand, so every caller of this method gets a valid entry even
// when the layout declared none.
FontSet::Entry* FontSet::Default() {
  if (entries_.empty()) {
    // A layout without fonts still shows its texts, in the system's sans-serif face.
    FontDesc desc;
    desc.face = "Arial";
    Load({desc});
  }
  return &entries_.front();
}

// GGI_MARK_NONEXISTING_GLYPHS makes GDI write 0xFFFF for each character the font lacks. Spaces,
// control characters and surrogate halves are never reported. Collecting through a set sorts the
// result and removes duplicates, so "ab中中" with 中 missing gives the key "中" however often it
// occurs.
std::wstring FontSet::MissingCharacters(HFONT font, std::wstring_view text) const {
  if (font == nullptr || !measureDc_ || text.empty()) return std::wstring();
  std::vector<WORD> glyphs(text.size());
  const HGDIOBJ old = ::SelectObject(measureDc_.Get(), font);
  const DWORD count = ::GetGlyphIndicesW(measureDc_.Get(), text.data(), static_cast<int>(text.size()), glyphs.data(),
                                         GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(measureDc_.Get(), old);
  if (count == GDI_ERROR) return std::wstring();
  std::set<wchar_t> missing;
  // The count bound keeps the loop inside what GDI actually filled in.
  for (size_t i = 0; i < text.size() && i < count; ++i) {
    const wchar_t c = text[i];
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;  // outside what GDI can answer per code unit
    if (glyphs[i] == 0xFFFF && c > L' ' && !surrogate) missing.insert(c);
  }
  return std::wstring(missing.begin(), missing.end());
}

// Asks the mapper for the requested family under each fallback charset. Each distinct, GDI+-usable
// face is tried once; the entry's own face is pre-marked as tried. A face is kept only if it
// leaves strictly fewer characters missing than the best so far, starting from all of them, so a
// face that helps with nothing is never chosen. The search stops early once a face covers
// everything. Empty means no face improved.
std::wstring FontSet::FaceFor(Entry& entry, const std::wstring& missing) {
  std::set<std::wstring> tried{entry.face};
  std::wstring best;
  size_t bestMissing = missing.size();
  for (const BYTE charset : kFallbackCharsets) {
    const ScopedGdiObject<HFONT> font(CreateGdiFont(entry.requestedFace, entry.desc, charset));
    const std::wstring face = FaceOf(measureDc_.Get(), font.Get());
    if (!face.empty() && tried.insert(face).second && GdiplusHasFamily(face)) {
      const size_t stillMissing = MissingCharacters(font.Get(), missing).size();
      if (stillMissing < bestMissing) {
        best = face;
        bestMissing = stillMissing;
      }
    }
    if (!best.empty() && bestMissing == 0) break;
  }
  return best;
}

// Unknown ids use the first font. Text the main font fully covers returns it directly. Otherwise
// the fallback is looked up by the sorted missing-character key and searched for only on a cache
// miss.
const Gdiplus::Font* FontSet::Get(int id, std::wstring_view text) {
  Entry* entry = Find(id);
  if (entry == nullptr) entry = Default();
  // A null main font means the face could not be built at all; callers then get null and draw
  // nothing.
  if (entry->font == nullptr) return nullptr;
  const std::wstring missing = MissingCharacters(entry->gdiFont.Get(), text);
  if (missing.empty()) return entry->font.get();

  auto cached = entry->fallbacks.find(missing);
  if (cached == entry->fallbacks.end()) {
    if (entry->fallbacks.size() >= kMaxFallbackKeys) entry->fallbacks.clear();
    const std::wstring face = FaceFor(*entry, missing);
    // A failed search is stored as null too, so the same characters do not trigger the charset
    // search again.
    cached = entry->fallbacks.emplace(missing, face.empty() ? nullptr : MakeFont(*entry, face)).first;
  }
  // When no better face exists the main font is used, and unsupported characters show as the font
  // renders them.
  return cached->second != nullptr ? cached->second.get() : entry->font.get();
}

// Uses the same id fallback as Get, but with no per-text fallback: the edit box always gets the
// entry's resolved face.
HFONT FontSet::GdiFont(int id) {
  Entry* entry = Find(id);
  if (entry == nullptr) entry = Default();
  return entry->gdiFont.Get();
}

int FontSet::PixelSize(int id) {
  Entry* entry = Find(id);
  if (entry == nullptr) entry = Default();
  return entry->desc.size;
}

// --- images --------------------------------------------------------------------------------------------

Gdiplus::Bitmap* ImageCache::Get(const std::wstring& path) {
  // The slot is created before the read, so a failing path stays as a null entry and later calls
  // return null at the lookup without reading or logging again.
  if (path.empty()) return nullptr;
  const auto cached = images_.find(path);
  if (cached != images_.end()) return cached->second.get();
  std::unique_ptr<Gdiplus::Bitmap>& slot = images_[path];

  std::vector<uint8_t> bytes;
  if (!SkinResources::Instance().ReadFile(path, &bytes) || bytes.empty()) return nullptr;
  const ScopedComPtr<IStream> stream(::SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
  if (!stream) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"SHCreateMemStream for " << path << L" failed. error code: "
                                        << static_cast<unsigned long>(E_OUTOFMEMORY);
    return nullptr;
  }
  {
    // The decoder may read the stream lazily, so the image is copied into a bitmap of its own before
    // the stream goes; premultiplied pixels are also the fastest to draw.
    Gdiplus::Bitmap decoded(stream.Get());
    const Gdiplus::Status status = decoded.GetLastStatus();
    // A decoder that reports Ok but gives a zero-sized image is treated like a decode failure and
    // leaves the slot null.
    if (status == Gdiplus::Ok && decoded.GetWidth() > 0 && decoded.GetHeight() > 0) {
      auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(decoded.GetWidth()),
                                                    static_cast<INT>(decoded.GetHeight()), PixelFormat32bppPARGB);
      if (copy->GetLastStatus() == Gdiplus::Ok) {
        Gdiplus::Graphics graphics(copy.get());
        // Source copy writes the decoded pixels, alpha included, without blending them over the
        // new bitmap's initial contents.
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        graphics.DrawImage(&decoded, 0, 0, static_cast<INT>(decoded.GetWidth()), static_cast<INT>(decoded.GetHeight()));
        // The slot is filled only when the copy succeeded; otherwise it stays null like any other
        // failure.
        slot = std::move(copy);
      }
    } else {
      RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"decode image " << path << L" failed. error code: "
                                          << static_cast<int>(status);
    }
  }
  return slot.get();
}

// --- drawing -------------------------------------------------------------------------------------------

void FillRect(Gdiplus::Graphics& graphics, const Rect& rect, Argb colour) {
  // A colour whose alpha byte is zero would draw nothing, so no brush is made.
  if (rect.Empty() || (colour >> 24) == 0) return;
  Gdiplus::SolidBrush brush(ToColor(colour));
  graphics.FillRectangle(&brush, rect.left, rect.top, rect.Width(), rect.Height());
}

void DrawBorder(Gdiplus::Graphics& graphics, const Rect& rect, Argb colour, int size) {
  if (size <= 0 || rect.Empty()) return;
  // Clamping keeps the bands inside the rectangle. Example: a 20x10 rectangle with size 2 gets
  // 20x2 bands at top and bottom and 2x6 bands at the sides between them, so no pixel is filled
  // twice.
  size = std::min({size, rect.Width(), rect.Height()});
  FillRect(graphics, Rect{rect.left, rect.top, rect.right, rect.top + size}, colour);
  FillRect(graphics, Rect{rect.left, rect.bottom - size, rect.right, rect.bottom}, colour);
  FillRect(graphics, Rect{rect.left, rect.top + size, rect.left + size, rect.bottom - size}, colour);
  FillRect(graphics, Rect{rect.right - size, rect.top + size, rect.right, rect.bottom - size}, colour);
}

void DrawImage(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* image, const Rect& dest) {
  if (image == nullptr || dest.Empty()) return;
  // Flipped tiling keeps stretched edges from fading into the transparent outside of the image.
  Gdiplus::ImageAttributes attributes;
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  // The source rectangle is the whole bitmap, so the image is scaled to dest whatever its aspect
  // ratio.
  graphics.DrawImage(image, Gdiplus::Rect(dest.left, dest.top, dest.Width(), dest.Height()), 0, 0,
                     static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), Gdiplus::UnitPixel,
                     &attributes);
}

void DrawText(Gdiplus::Graphics& graphics, std::wstring_view text, const Rect& rect, const TextStyle& style) {
  // Nothing is drawn for empty text, an empty rectangle, no font, or a fully transparent colour.
  if (text.empty() || rect.Empty() || style.font == nullptr || (style.colour >> 24) == 0) return;
  Gdiplus::StringFormat format;
  ConfigureFormat(format, style);
  Gdiplus::SolidBrush brush(ToColor(style.colour));
  const Gdiplus::Font* font = style.font;
  // A single line a little too long for its place (a translation longer than the text the layout was
  // made for) is drawn slightly smaller rather than cut off.
  std::unique_ptr<Gdiplus::Font> smaller;
  if (!style.multiline) {
    const Gdiplus::RectF place = ToRectF(rect);
    // Fits when every character fits the place under the no-wrap format. A failed measurement also
    // counts as fitting, so measuring errors never shrink the text.
    const auto fits = [&](const Gdiplus::Font* candidate) {
      Gdiplus::RectF bounds;
      INT fitted = 0;
      INT lines = 0;
      const Gdiplus::Status status = graphics.MeasureString(text.data(), static_cast<INT>(text.size()), candidate, place,
                                                        &format, &bounds, &fitted, &lines);
      return status != Gdiplus::Ok || fitted >= static_cast<INT>(text.size());
    };
    Gdiplus::FontFamily family;
    if (!fits(font) && font->GetFamily(&family) == Gdiplus::Ok) {
      // Down to three quarters of the size, in steps of a twentieth.
      for (int step = 1; step <= 5; ++step) {
        // Each candidate is scaled from the style's original size, not from the previous
        // candidate: a 20 px font tries 19, 18, 17, 16 and 15 px. If even 15 px does not fit, that
        // smallest font is drawn anyway and the ellipsis trims the rest.
        const Gdiplus::REAL scale = 1.0f - 0.05f * static_cast<Gdiplus::REAL>(step);
        auto candidate = std::make_unique<Gdiplus::Font>(&family, style.font->GetSize() * scale, style.font->GetStyle(),
                                                         style.font->GetUnit());
        // If a smaller font cannot be built, the last good one, or the original, is kept.
        if (candidate->GetLastStatus() != Gdiplus::Ok) break;
        smaller = std::move(candidate);
        font = smaller.get();
        if (fits(font)) break;
      }
    }
  }
  graphics.DrawString(text.data(), static_cast<INT>(text.size()), font, ToRectF(rect), &format, &brush);
}

// A 1x1 bitmap only supplies a Graphics to measure with. The layout height is kMaxDimension, so
// the height is in practice bounded only by the text. The format is the same multiline,
// top-aligned one DrawText uses.
int MeasureTextHeight(std::wstring_view text, const Gdiplus::Font* font, int width) {
  if (text.empty() || font == nullptr || width <= 0) return 0;
  Gdiplus::Bitmap scratch(1, 1, PixelFormat32bppPARGB);
  Gdiplus::Graphics graphics(&scratch);
  TextStyle style;
  style.multiline = true;
  style.valign = VAlign::kTop;
  Gdiplus::StringFormat format;
  ConfigureFormat(format, style);
  const Gdiplus::RectF layout(0, 0, static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(kMaxDimension));
  Gdiplus::RectF bounds;
  if (graphics.MeasureString(text.data(), static_cast<INT>(text.size()), font, layout, &format, &bounds) !=
      Gdiplus::Ok) {
    return 0;
  }
  // Rounded up so the measured area is never shorter than the text, e.g. 31.2 becomes 32.
  return static_cast<int>(std::ceil(bounds.Height));
}

}  // namespace toolkit
