/*
 * Checks the skin value parsers, which turn layout attribute text into colours, insets,
 * rectangles, sizes, integers and booleans. It also checks ParseLayout, which builds a window
 * description with fonts and a control tree from layout XML. ParseLayout refuses the whole layout
 * rather than skip what it cannot read, and its error text names the cause. Nesting is limited to
 * kMaxLayoutDepth.
 */
#include <gtest/gtest.h>

#include <string>

#include "toolkit/layout_desc.h"
#include "toolkit/skin_values.h"

namespace {

using namespace toolkit;

TEST(SkinValues, ParsesWhatLayoutsWriteAndRefusesTheRest) {
  EXPECT_EQ(ParseColor("#73FFFFFF"), 0x73FFFFFFu);
  EXPECT_EQ(ParseColor("0xFF0E6EFF"), 0xFF0E6EFFu);
  // Six digits after '#' are RGB and get an opaque alpha byte, while eight digits carry their own
  // alpha first.
  EXPECT_EQ(ParseColor("#00c249"), 0xFF00C249u);
  // A prefix is required, any other digit count fails, and a sign after the prefix is refused.
  for (const char* bad : {"", "#", "FF00C249", "#FF00C24", "#FF00C2490", "#GG00C249", "0x-1234567", "#+1234567"}) {
    EXPECT_FALSE(ParseColor(bad)) << bad;
  }

  EXPECT_EQ(ParseInsets("10,-10,0,0"), (Insets{10, -10, 0, 0}));
  // Blanks around each of the four comma-separated numbers are allowed. An empty field, a fifth
  // field or a trailing comma is refused.
  EXPECT_EQ(ParseInsets(" 166, 20 ,0,0 "), (Insets{166, 20, 0, 0}));
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,,3,4", "a,b,c,d", "1,2,3,4,", "+-1,0,0,0"}) {
    EXPECT_FALSE(ParseInsets(bad)) << bad;
  }
  EXPECT_EQ(ParseRect("0,4,11,5"), (Rect{0, 4, 11, 5}));
  // Rectangles are left, top, right, bottom, and a right edge before the left edge is refused.
  EXPECT_FALSE(ParseRect("11,4,0,5"));  // right before left
  EXPECT_EQ(ParseSize("462,312"), (Size{462, 312}));
  EXPECT_FALSE(ParseSize("462,-1"));

  EXPECT_EQ(ParseInt("-10"), -10);
  EXPECT_EQ(ParseInt("+7"), 7);
  // ParseInt accepts an explicit sign but refuses trailing units. It caps values, so both 100001
  // and anything that overflows fail.
  EXPECT_FALSE(ParseInt("100001"));  // beyond any sensible dimension
  EXPECT_FALSE(ParseInt("99999999999999999999"));
  EXPECT_FALSE(ParseInt("12px"));
  // ParseBool gives true for the word true, while other words such as yes give no value.
  EXPECT_EQ(ParseBool("true"), true);
  EXPECT_FALSE(ParseBool("yes"));
}

TEST(SkinLayout, ReadsWindowFontsAndControlTree) {
  const char* xml = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="280,140" captionheight="34">
  <Font id="1" name="Arial" size="12" bold="true"/>
  <VerticalLayout bkcolor="#FF3C3D5E" bordercolor="0xFF272838" bordersize="1">
    <HorizontalLayout height="35">
      <Label name="title_label" padding="10,0,0,0" textcolor="0x73FFFFFF" font="1" text="标题"/>
      <Button name="close_btn" width="9" height="9" padding="0,11,11,0" normalimage="img/x-normal.png"
              hotimage="img/x-hover.png" imagedest="0,4,11,5" tooltip="t" resourcetext="true"/>
    </HorizontalLayout>
    <HorizontalLayout autoheight="true">
      <Control/>
      <Label name="content_label" width="220" multiline="true" autoheight="true" align="center" valign="top"/>
      <Option name="opt" selected="true" selectedimage="img/s.png" visible="false"/>
      <Edit name="edit" textpadding="4,2,4,2"/>
      <Progress name="bar" min="0" max="100" value="45" foreimage="img/p.png"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";
  std::string error;
  const auto layout = ParseLayout(xml, &error);
  ASSERT_TRUE(layout) << error;
  EXPECT_EQ(layout->size, (Size{280, 140}));
  EXPECT_EQ(layout->captionHeight, 34);
  ASSERT_EQ(layout->fonts.size(), 1u);
  EXPECT_EQ(layout->fonts[0].id, 1);
  EXPECT_EQ(layout->fonts[0].face, "Arial");
  EXPECT_TRUE(layout->fonts[0].bold);

  // The single top-level control under Window becomes root, with nested layouts as children in
  // document order. Font elements are collected apart from the tree.
  const ControlDesc& root = layout->root;
  EXPECT_EQ(root.kind, ControlKind::kVerticalLayout);
  EXPECT_EQ(root.borderColor, 0xFF272838u);
  ASSERT_EQ(root.children.size(), 2u);
  const ControlDesc& header = root.children[0];
  EXPECT_EQ(header.height, 35);
  const ControlDesc& title = header.children[0];
  EXPECT_EQ(title.kind, ControlKind::kLabel);
  EXPECT_EQ(title.text, "\xE6\xA0\x87\xE9\xA2\x98");  // UTF-8 kept as written
  EXPECT_EQ(title.align, HAlign::kLeft);
  EXPECT_EQ(title.textColor, 0x73FFFFFFu);
  const ControlDesc& close = header.children[1];
  EXPECT_EQ(close.kind, ControlKind::kButton);
  EXPECT_EQ(close.align, HAlign::kCenter);  // buttons centre their text by default
  EXPECT_EQ(close.padding, (Insets{0, 11, 11, 0}));
  EXPECT_EQ(close.imageDest, (Rect{0, 4, 11, 5}));
  EXPECT_TRUE(close.resourceText);

  const ControlDesc& content = root.children[1];
  EXPECT_TRUE(content.autoHeight);
  ASSERT_EQ(content.children.size(), 5u);
  // An empty Control element becomes a spacer.
  EXPECT_EQ(content.children[0].kind, ControlKind::kSpacer);
  EXPECT_TRUE(content.children[1].multiline);
  EXPECT_EQ(content.children[1].valign, VAlign::kTop);
  EXPECT_TRUE(content.children[2].selected);
  // visible=false is kept on the description rather than dropping the control, so child indexes
  // still follow the XML.
  EXPECT_FALSE(content.children[2].visible);
  EXPECT_EQ(content.children[3].kind, ControlKind::kEdit);
  EXPECT_EQ(content.children[4].value, 45);
}

TEST(SkinLayout, RefusesLayoutsItCannotBuildFaithfully) {
  struct Case {
    const char* xml;
    const char* reason;
  };
  const Case cases[] = {
      {"<Window size=\"10,10\"><Label/>", "XML error"},
      {"<Dialog size=\"10,10\"><Label/></Dialog>", "root element"},
      {"<Window><Label/></Window>", "needs a size"},
      {"<Window size=\"0,10\"><Label/></Window>", "bad value"},
      {"<Window size=\"10,10\" colour=\"#FFFFFFFF\"><Label/></Window>", "unknown attribute colour"},
      {"<Window size=\"10,10\"></Window>", "no control"},
      {"<Window size=\"10,10\"><Label/><Label/></Window>", "more than one root"},
      {"<Window size=\"10,10\"><Lable/></Window>", "unknown element"},
      {"<Window size=\"10,10\"><Label textcolour=\"#FFFFFFFF\"/></Window>", "unknown attribute textcolour"},
      {"<Window size=\"10,10\"><Label textcolor=\"white\"/></Window>", "bad value"},
      {"<Window size=\"10,10\"><Label width=\"-5\"/></Window>", "bad value"},
      {"<Window size=\"10,10\"><Label align=\"middle\"/></Window>", "bad value"},
      {"<Window size=\"10,10\"><Label><Label/></Label></Window>", "cannot hold"},
      {"<Window size=\"10,10\"><Progress min=\"10\" max=\"0\"/></Window>", "out of order"},
      {"<Window size=\"10,10\"><Progress value=\"101\"/></Window>", "out of order"},
      {"<Window size=\"10,10\"><Font id=\"0\" name=\"A\"/><Font id=\"0\" name=\"B\"/><Label/></Window>", "twice"},
      {"<Window size=\"10,10\"><Font id=\"0\"/><Label/></Window>", "needs id and name"},
      {"<Window size=\"10,10\"><Font id=\"0\" name=\"A\" size=\"0\"/><Label/></Window>", "bad value"},
  };
  // Errors are matched by a fragment of their text. Unknown elements and attributes fail rather
  // than being skipped, and a Label cannot hold children. A progress value above 100 fails even
  // with no max given, and font ids must be unique.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseLayout(c.xml, &error)) << c.xml;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.xml << " -> " << error;
  }

  std::string deep = "<Window size=\"10,10\">";
  // kMaxLayoutDepth + 1 nested layouts is one level too many, and the error text contains the word
  // deeper.
  for (int i = 0; i < kMaxLayoutDepth + 1; ++i) deep += "<VerticalLayout>";
  for (int i = 0; i < kMaxLayoutDepth + 1; ++i) deep += "</VerticalLayout>";
  deep += "</Window>";
  std::string error;
  EXPECT_FALSE(ParseLayout(deep, &error));
  EXPECT_NE(error.find("deeper"), std::string::npos) << error;
}

}  // namespace
