// The skin as shipped in src/ui/skin/: its two layouts hold the controls the windows look up, with their
// sizes, paddings, colours, fonts and images, and every image they name is there in the right format.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/layout_desc.h"

namespace {

using namespace toolkit;

// Built from the path the compiler records for this source file, so the skin files must be
// readable at that location when the tests run.
const std::filesystem::path kSkin = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "src" / "ui" / "skin";

// A missing or unreadable file gives an empty string rather than an error; the callers' own checks
// then fail on it.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Parse failure is recorded with the parser's message as a non-fatal expectation, and an empty
// LayoutDesc is returned so the calling test goes on to its own checks.
LayoutDesc Load(const char* name) {
  std::string error;
  const auto layout = ParseLayout(ReadFile(kSkin / name), &error);
  EXPECT_TRUE(layout) << name << ": " << error;
  return layout.value_or(LayoutDesc{});
}

// Every control with this name, in document order.
std::vector<const ControlDesc*> Named(const ControlDesc& root, const std::string& name) {
  // walk is a std::function so the lambda can call itself; the pointers point into root and stay
  // valid only while the layout lives.
  std::vector<const ControlDesc*> found;
  std::function<void(const ControlDesc&)> walk = [&](const ControlDesc& desc) {
    if (desc.name == name) found.push_back(&desc);
    for (const ControlDesc& child : desc.children) walk(child);
  };
  walk(root);
  return found;
}

// Visits the seven image fields of every control depth-first and skips empty ones; an image named
// by several controls is passed on each time.
void ForEachImage(const ControlDesc& desc, const std::function<void(const std::string&)>& use) {
  for (const std::string* image : {&desc.bkImage, &desc.normalImage, &desc.hotImage, &desc.pushedImage,
                                   &desc.selectedImage, &desc.selectedHotImage, &desc.foreImage}) {
    if (!image->empty()) use(*image);
  }
  for (const ControlDesc& child : desc.children) ForEachImage(child, use);
}

// One expected control; an empty optional colour means the control must have none, and images
// lists only the non-empty normal, hot and selected images in that order.
struct Expected {
  const char* name;
  int index;  // which of several controls with the name
  ControlKind kind;
  int width, height;
  Insets padding;
  std::optional<Argb> bkColor, textColor, borderColor;
  int font;
  const char* text;
  const char* tooltip;
  std::vector<std::string> images;  // normal, hot, selected
  std::optional<Rect> imageDest;
};

// Finds the index-th control with the name in document order and compares every field; the trace
// tells failures apart, as install_btn appears twice.
void Check(const ControlDesc& root, const Expected& e) {
  SCOPED_TRACE(std::string(e.name) + "#" + std::to_string(e.index));
  const auto found = Named(root, e.name);
  // The ASSERT returns from Check only, so the remaining rows are still checked.
  ASSERT_GT(found.size(), static_cast<size_t>(e.index));
  const ControlDesc& c = *found[e.index];
  EXPECT_EQ(c.kind, e.kind);
  EXPECT_EQ(c.width, e.width);
  EXPECT_EQ(c.height, e.height);
  EXPECT_EQ(c.padding, e.padding);
  EXPECT_EQ(c.bkColor, e.bkColor);
  EXPECT_EQ(c.textColor, e.textColor);
  EXPECT_EQ(c.borderColor, e.borderColor);
  // A border colour must come with a border width of 1.
  if (c.borderColor) {
    EXPECT_EQ(c.borderSize, 1);
  }
  EXPECT_EQ(c.font, e.font);
  EXPECT_EQ(c.text, e.text);
  EXPECT_EQ(c.tooltip, e.tooltip);
  // Any shown text or tooltip must be marked as a resource id for the text lookup rather than
  // literal text.
  if (!c.text.empty() || !c.tooltip.empty()) {
    EXPECT_TRUE(c.resourceText);
  }
  // pushed, selected-hot, background and fore images are not compared here; a button with normal
  // and hover images gives {normal, hover}.
  std::vector<std::string> images;
  for (const std::string* image : {&c.normalImage, &c.hotImage, &c.selectedImage}) {
    if (!image->empty()) images.push_back(*image);
  }
  EXPECT_EQ(images, e.images);
  EXPECT_EQ(c.imageDest, e.imageDest);
}

constexpr Argb kWhite = 0xFFFFFFFF;

// The main window is 462 by 312 with a 35-pixel caption and two Arial fonts, ids 0 and 1; the root
// holds a header row and five pages.
TEST(SkinFiles, MainWindowLayout) {
  const LayoutDesc layout = Load("orvodownloader.xml");
  EXPECT_EQ(layout.size, (Size{462, 312}));
  EXPECT_EQ(layout.captionHeight, 35);
  ASSERT_EQ(layout.fonts.size(), 2u);
  EXPECT_EQ(layout.fonts[0].id, 0);
  EXPECT_EQ(layout.fonts[0].face, "Arial");
  EXPECT_EQ(layout.fonts[0].size, 12);
  EXPECT_EQ(layout.fonts[1].id, 1);
  EXPECT_EQ(layout.fonts[1].face, "Arial");
  EXPECT_EQ(layout.fonts[1].size, 16);

  const ControlDesc& root = layout.root;
  EXPECT_EQ(root.name, "bkg_layout");
  EXPECT_EQ(root.kind, ControlKind::kVerticalLayout);
  ASSERT_EQ(root.children.size(), 6u);
  EXPECT_EQ(root.children[0].height, 35);  // the header row
  const struct {
    const char* name;
    ControlKind kind;
  } pages[] = {{"start", ControlKind::kHorizontalLayout},     {"custom_install", ControlKind::kHorizontalLayout},
               {"installing", ControlKind::kVerticalLayout},  {"error", ControlKind::kHorizontalLayout},
               {"complete", ControlKind::kHorizontalLayout}};
  // Pages begin at children[1] because children[0] is the header; all share one padding and start
  // hidden, so the window code must show one.
  for (size_t i = 0; i < std::size(pages); ++i) {
    const ControlDesc& page = root.children[i + 1];
    EXPECT_EQ(page.name, pages[i].name);
    EXPECT_EQ(page.kind, pages[i].kind);
    EXPECT_EQ(page.padding, (Insets{0, 195, 0, 0})) << page.name;
    EXPECT_FALSE(page.visible) << page.name;
  }

  // Index 1 of install_btn is the second one in document order, on the custom install page.
  const Expected controls[] = {
      {"title_label", 0, ControlKind::kLabel, 0, 0, {39, 6, 0, 0}, {}, 0x73FFFFFF, {}, 0, "", "", {}, {}},
      {"minimum_btn", 0, ControlKind::kButton, 11, 9, {0, 11, 16, 0}, {}, {}, {}, -1, "", "",
       {"img/-normal.png", "img/-hover.png"}, Rect{0, 4, 11, 5}},
      {"close_btn", 0, ControlKind::kButton, 9, 9, {0, 11, 11, 0}, {}, {}, {}, -1, "", "",
       {"img/x-normal.png", "img/x-hover.png"}, {}},
      {"install_btn", 0, ControlKind::kButton, 130, 40, {166, 20, 0, 0}, 0xFF0E6EFF, kWhite, {}, 1, "wnd_install",
       "wnd_install", {}, {}},
      {"custom_install_btn", 0, ControlKind::kButton, 0, 0, {10, -10, 0, 0}, {}, kWhite, {}, -1,
       "wnd_custom_install", "wnd_custom_install", {}, {}},
      {"install_path_edit", 0, ControlKind::kEdit, 260, 21, {0, 5, 0, 0}, {}, 0xFF000000, {}, -1, "", "", {}, {}},
      {"browser_btn", 0, ControlKind::kButton, 58, 21, {0, 30, 0, 0}, 0x00000000, kWhite, kWhite, -1, "wnd_browser",
       "", {}, {}},
      {"install_btn", 1, ControlKind::kButton, 58, 21, {15, 30, 0, 0}, 0xFF00C249, kWhite, {}, -1, "wnd_install",
       "wnd_install", {}, {}},
      {"installing_progress", 0, ControlKind::kProgress, 462, 3, {}, 0xFF353A59, {}, {}, -1, "", "", {}, {}},
      {"install_status_text", 0, ControlKind::kLabel, 0, 0, {0, 30, 0, 0}, {}, kWhite, {}, 0,
       "wnd_installing_status", "", {}, {}},
      {"error_text", 0, ControlKind::kLabel, 0, 0, {}, {}, kWhite, {}, 0, "", "", {}, {}},
      {"complete_btn", 0, ControlKind::kButton, 130, 40, {166, 20, 0, 0}, 0xFF00C249, kWhite, {}, 1, "wnd_complete",
       "wnd_complete", {}, {}},
      {"create_icon_opt", 0, ControlKind::kOption, 13, 13, {30, 35, 0, 0}, {}, {}, {}, -1, "", "",
       {"img/opt-normal.png", "img/opt-hover.png", "img/opt-selected-normal.png"}, Rect{0, 0, 13, 13}},
  };
  for (const Expected& expected : controls) Check(root, expected);

  // The progress bar starts at 0 on a 0 to 100 range and draws its fill from a foreground image.
  const ControlDesc& progress = *Named(root, "installing_progress")[0];
  EXPECT_EQ(progress.foreImage, "img/process_light.png");
  EXPECT_EQ(std::make_tuple(progress.minValue, progress.maxValue, progress.value), std::make_tuple(0, 100, 0));
  EXPECT_TRUE(Named(root, "create_icon_opt")[0]->selected);
  EXPECT_EQ(Named(root, "title_label")[0]->align, HAlign::kLeft);
  EXPECT_EQ(Named(root, "install_status_text")[0]->align, HAlign::kCenter);
  EXPECT_EQ(Named(root, "error_text")[0]->align, HAlign::kCenter);

  // The unnamed pieces: the install folder column with its label, and the label beside the check box.
  const ControlDesc& column = root.children[2].children[0];
  // children[2] is the custom_install page; its first child is the unnamed column holding the path
  // label and edit box.
  EXPECT_EQ(column.kind, ControlKind::kVerticalLayout);
  EXPECT_EQ(column.width, 280);
  EXPECT_EQ(column.padding, (Insets{20, 5, 0, 0}));
  EXPECT_EQ(column.children[0].text, "wnd_install_path");
  EXPECT_EQ(column.children[0].textColor, kWhite);
  // children[5] is the complete page; its third child is the label beside create_icon_opt.
  const ControlDesc& shortcutLabel = root.children[5].children[2];
  EXPECT_EQ(shortcutLabel.padding, (Insets{5, 0, 0, 0}));
  EXPECT_EQ(shortcutLabel.text, "wnd_add_icon");
  EXPECT_EQ(shortcutLabel.tooltip, "wnd_add_icon");
}

// The message box has a single font whose id is 1, not 0, and every row that sets a font uses 1.
TEST(SkinFiles, MessageBoxLayout) {
  const LayoutDesc layout = Load("messagebox.xml");
  EXPECT_EQ(layout.size, (Size{280, 140}));
  EXPECT_EQ(layout.captionHeight, 34);
  ASSERT_EQ(layout.fonts.size(), 1u);
  EXPECT_EQ(layout.fonts[0].id, 1);
  EXPECT_EQ(layout.fonts[0].face, "Arial");
  EXPECT_EQ(layout.fonts[0].size, 12);

  const ControlDesc& root = layout.root;
  EXPECT_EQ(root.kind, ControlKind::kVerticalLayout);
  EXPECT_EQ(root.bkColor, 0xFF3C3D5Eu);
  EXPECT_EQ(root.borderColor, 0xFF272838u);
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].height, 35);
  // The body row and button row each begin with a spacer.
  EXPECT_EQ(root.children[1].padding, (Insets{0, 10, 0, 0}));
  EXPECT_EQ(root.children[1].children[0].kind, ControlKind::kSpacer);
  EXPECT_EQ(root.children[2].children[0].kind, ControlKind::kSpacer);

  const Expected controls[] = {
      {"title_label", 0, ControlKind::kLabel, 0, 0, {10, 0, 0, 0}, {}, 0x73FFFFFF, {}, 1, "", "", {}, {}},
      {"close_btn", 0, ControlKind::kButton, 9, 9, {0, 11, 11, 0}, {}, {}, {}, -1, "", "",
       {"img/x-normal.png", "img/x-hover.png"}, {}},
      {"icon", 0, ControlKind::kLabel, 18, 18, {}, {}, {}, {}, -1, "", "", {}, {}},
      {"content_label", 0, ControlKind::kLabel, 220, 0, {10, 0, 0, 0}, {}, 0x73FFFFFF, {}, 1, "", "", {}, {}},
      {"yes_btn", 0, ControlKind::kButton, 80, 26, {0, 10, 20, 0}, 0xFF00C249, kWhite, {}, 1, "", "", {}, {}},
      {"no_btn", 0, ControlKind::kButton, 80, 26, {0, 10, 20, 0}, 0xFF3C3D5E, kWhite, kWhite, 1, "", "", {}, {}},
  };
  for (const Expected& expected : controls) Check(root, expected);
  // The content label wraps and grows in height to fit its text.
  const ControlDesc& content = *Named(root, "content_label")[0];
  EXPECT_TRUE(content.multiline);
  EXPECT_TRUE(content.autoHeight);
  EXPECT_EQ(Named(root, "icon")[0]->bkImage, "img/msgbox_info.png");
}

// Width and height from a PNG header or a JPEG frame header; nothing for anything else.
std::optional<std::pair<int, int>> ImageSize(const std::string& data, bool* isJpeg) {
  // Casting to uint8_t keeps bytes above 0x7F positive before shifting.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
  *isJpeg = data.size() > 2 && byte(0) == 0xFF && byte(1) == 0xD8;
  // After the eight-byte signature come the header chunk's width and height as big-endian 32-bit
  // values at offsets 16 and 20; only their low two bytes are combined, so bytes 01 CE give 462. A
  // JPEG stored under a .png name fails this test and goes on to the loop below.
  if (data.size() > 24 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    return std::make_pair((byte(18) << 8) | byte(19), (byte(22) << 8) | byte(23));
  }
  // Walks segments from offset 2: each is 0xFF, a marker and a big-endian length that counts
  // itself but not the marker bytes, so a length of 16 at offset 2 moves to offset 20. i + 9 <
  // size keeps byte i + 8 in range.
  for (size_t i = 2; *isJpeg && i + 9 < data.size();) {
    if (byte(i) != 0xFF) return std::nullopt;
    const uint8_t marker = byte(i + 1);
    // Baseline and progressive frame headers store height at i + 5 and width at i + 7; the pair is
    // returned as width, height.
    if (marker == 0xC0 || marker == 0xC2) {
      return std::make_pair((byte(i + 7) << 8) | byte(i + 8), (byte(i + 5) << 8) | byte(i + 6));
    }
    i += 2 + ((byte(i + 2) << 8) | byte(i + 3));
  }
  return std::nullopt;
}

// Starts with images the code loads by name, such as the down states and logo, then adds every
// image both layouts name; repeats are checked again.
TEST(SkinFiles, EveryImageIsThereInItsFormat) {
  std::vector<std::string> images = {
      "img/-normal.png",   "img/-hover.png",           "img/-down.png",
      "img/x-normal.png",  "img/x-hover.png",          "img/x-down.png",
      "img/opt-normal.png", "img/opt-hover.png",       "img/opt-selected-normal.png",
      "img/opt-selected-hover.png", "img/process_light.png", "img/msgbox_info.png",
      "img/logo.png"};
  for (const char* layout : {"orvodownloader.xml", "messagebox.xml"}) {
    ForEachImage(Load(layout).root, [&](const std::string& image) { images.push_back(image); });
  }
  for (const std::string& image : images) {
    bool jpeg = false;
    const auto size = ImageSize(ReadFile(kSkin / image), &jpeg);
    ASSERT_TRUE(size) << image << " is missing or not an image";
    // Only files under a bkg folder may hold JPEG data; every other image must be PNG.
    if (image.find("/bkg/") == std::string::npos) {
      EXPECT_FALSE(jpeg) << image;
    }
  }
  bool jpeg = false;
  EXPECT_EQ(ImageSize(ReadFile(kSkin / "img/process_light.png"), &jpeg), std::make_pair(40, 12));
  // The three backgrounds keep .png names but hold JPEG data sized to the window, 462 by 312.
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "img/bkg/default/bkg" + std::to_string(n) + ".png";
    EXPECT_EQ(ImageSize(ReadFile(kSkin / name), &jpeg), std::make_pair(462, 312)) << name;
    EXPECT_TRUE(jpeg) << name << " holds JPEG data";
  }
}

}  // namespace
