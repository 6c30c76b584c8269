// A window layout read from its XML text into a typed description: the window's size, caption and fonts,
// and the tree of controls with their attributes already checked. The Windows side only builds controls
// from it, so everything a layout can get wrong is found here, where it is tested natively.
//
//   <Window size="462,312" captionheight="35">
//     <Font id="0" name="Arial" size="12"/>
//     <VerticalLayout name="root" bkcolor="#FF202030">
//       <HorizontalLayout height="35">
//         <Label name="title" padding="10,0,0,0" textcolor="#FFFFFFFF" font="0"/>
//         <Button name="close_btn" width="9" height="9" normalimage="img/x.png"/>
//       </HorizontalLayout>
//     </VerticalLayout>
//   </Window>
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/skin_values.h"

namespace toolkit {

enum class ControlKind {
  kVerticalLayout,    // children stacked top to bottom
  kHorizontalLayout,  // children side by side
  kSpacer,            // "Control": takes room, draws its background only
  kLabel,
  kButton,
  kOption,            // a check box: toggles its selected state when clicked
  kEdit,              // a real edit box
  kProgress,
};

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

struct FontDesc {
  int id = 0;
  std::string face;  // UTF-8 family name
  int size = 12;     // pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// Texts and paths are UTF-8 as the XML holds them.
struct ControlDesc {
  ControlKind kind = ControlKind::kSpacer;
  std::string name;
  std::string text;
  std::string tooltip;
  bool resourceText = false;  // text and tooltip are ids for the program's text lookup
  bool visible = true;

  int width = 0;   // 0: whatever the parent has left
  int height = 0;  // 0: whatever the parent has left
  bool autoHeight = false;  // height follows the (wrapped) text, or for a layout its children
  Insets padding;           // outside the control, inside its parent's slot
  Insets textPadding;       // inside the control, around the text

  std::optional<Argb> bkColor;
  std::optional<Argb> textColor;
  std::optional<Argb> borderColor;
  int borderSize = 0;
  int font = -1;  // -1: the window's first font
  HAlign align = HAlign::kLeft;  // buttons start centred
  VAlign valign = VAlign::kCenter;
  bool multiline = false;  // wrap words onto further lines

  std::string bkImage;  // stretched over the control
  std::string normalImage;
  std::string hotImage;
  std::string pushedImage;
  std::string selectedImage;
  std::string selectedHotImage;
  std::string foreImage;            // progress: stretched over the filled part
  std::optional<Rect> imageDest;    // state images go here, relative to the control, instead of filling it

  bool selected = false;  // option
  int minValue = 0;       // progress
  int maxValue = 100;
  int value = 0;

  std::vector<ControlDesc> children;  // layouts only
};

struct LayoutDesc {
  Size size;
  int captionHeight = 0;  // the top band by which the window is dragged
  std::vector<FontDesc> fonts;
  ControlDesc root;
};

// Nesting deeper than this is refused (the builders recurse).
inline constexpr int kMaxLayoutDepth = 32;

// Nothing, with a reason in *error, when the text is not well-formed XML, names an unknown element or
// attribute, or holds a value its attribute cannot take.
std::optional<LayoutDesc> ParseLayout(std::string_view xml, std::string* error);

}  // namespace toolkit
