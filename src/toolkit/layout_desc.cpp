/*
 * Turns layout XML into a LayoutDesc, refusing the whole layout at the first problem with a
 * message that names the element. ParseLayout checks the <Window> element's own attributes,
 * collects its <Font> children and hands the single remaining element to ParseControl, which
 * recurses through layouts. Each control attribute is applied through a table of setters that
 * parse and range-check the text and report false on a bad value, so unknown names and bad values
 * are caught in one place.
 */
#include "toolkit/layout_desc.h"

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace toolkit {
namespace {

using Setter = std::function<bool(ControlDesc&, std::string_view)>;

// Setter factories: each binds a ControlDesc member pointer and returns a function that parses the
// text into that member and reports whether the value was acceptable.
Setter Text(std::string ControlDesc::*field) {
  return [field](ControlDesc& desc, std::string_view value) {
    desc.*field = std::string(value);
    return true;
  };
}

Setter Bool(bool ControlDesc::*field) {
  return [field](ControlDesc& desc, std::string_view value) {
    const auto parsed = ParseBool(value);
    if (parsed) desc.*field = *parsed;
    return parsed.has_value();
  };
}

// Values under lowest are refused and leave the field untouched: width="-5" fails against 0, while
// min, max and value accept anything from -kMaxDimension up.
Setter Int(int ControlDesc::*field, int lowest) {
  return [field, lowest](ControlDesc& desc, std::string_view value) {
    const auto parsed = ParseInt(value);
    if (!parsed || *parsed < lowest) return false;
    desc.*field = *parsed;
    return true;
  };
}

Setter Color(std::optional<Argb> ControlDesc::*field) {
  return [field](ControlDesc& desc, std::string_view value) {
    desc.*field = ParseColor(value);
    return (desc.*field).has_value();
  };
}

Setter InsetsOf(Insets ControlDesc::*field) {
  return [field](ControlDesc& desc, std::string_view value) {
    const auto parsed = ParseInsets(value);
    if (parsed) desc.*field = *parsed;
    return parsed.has_value();
  };
}

// Built once on first use. The std::less<> comparator lets find take the attribute's const char*
// name without building a std::string; a name missing from this table is refused as an unknown
// attribute.
const std::map<std::string, Setter, std::less<>>& ControlAttributes() {
  static const std::map<std::string, Setter, std::less<>> attributes = {
      {"name", Text(&ControlDesc::name)},
      {"text", Text(&ControlDesc::text)},
      {"tooltip", Text(&ControlDesc::tooltip)},
      {"resourcetext", Bool(&ControlDesc::resourceText)},
      {"visible", Bool(&ControlDesc::visible)},
      {"width", Int(&ControlDesc::width, 0)},
      {"height", Int(&ControlDesc::height, 0)},
      {"autoheight", Bool(&ControlDesc::autoHeight)},
      {"padding", InsetsOf(&ControlDesc::padding)},
      {"textpadding", InsetsOf(&ControlDesc::textPadding)},
      {"bkcolor", Color(&ControlDesc::bkColor)},
      {"textcolor", Color(&ControlDesc::textColor)},
      {"bordercolor", Color(&ControlDesc::borderColor)},
      {"bordersize", Int(&ControlDesc::borderSize, 0)},
      {"font", Int(&ControlDesc::font, 0)},
      {"align",
       [](ControlDesc& desc, std::string_view value) {
         if (value == "left") desc.align = HAlign::kLeft;
         else if (value == "center") desc.align = HAlign::kCenter;
         else if (value == "right") desc.align = HAlign::kRight;
         else return false;
         return true;
       }},
      {"valign",
       [](ControlDesc& desc, std::string_view value) {
         if (value == "top") desc.valign = VAlign::kTop;
         else if (value == "center") desc.valign = VAlign::kCenter;
         else if (value == "bottom") desc.valign = VAlign::kBottom;
         else return false;
         return true;
       }},
      {"multiline", Bool(&ControlDesc::multiline)},
      {"bkimage", Text(&ControlDesc::bkImage)},
      {"normalimage", Text(&ControlDesc::normalImage)},
      {"hotimage", Text(&ControlDesc::hotImage)},
      {"pushedimage", Text(&ControlDesc::pushedImage)},
      {"selectedimage", Text(&ControlDesc::selectedImage)},
      {"selectedhotimage", Text(&ControlDesc::selectedHotImage)},
      {"foreimage", Text(&ControlDesc::foreImage)},
      {"imagedest",
       [](ControlDesc& desc, std::string_view value) {
         desc.imageDest = ParseRect(value);
         return desc.imageDest.has_value();
       }},
      {"selected", Bool(&ControlDesc::selected)},
      {"min", Int(&ControlDesc::minValue, -kMaxDimension)},
      {"max", Int(&ControlDesc::maxValue, -kMaxDimension)},
      {"value", Int(&ControlDesc::value, -kMaxDimension)},
  };
  return attributes;
}

// Maps an element name to its kind; "Control" is the plain spacer.
std::optional<ControlKind> KindOf(std::string_view element) {
  static const std::map<std::string, ControlKind, std::less<>> kinds = {
      {"VerticalLayout", ControlKind::kVerticalLayout},
      {"HorizontalLayout", ControlKind::kHorizontalLayout},
      {"Control", ControlKind::kSpacer},
      {"Label", ControlKind::kLabel},
      {"Button", ControlKind::kButton},
      {"Option", ControlKind::kOption},
      {"Edit", ControlKind::kEdit},
      {"Progress", ControlKind::kProgress},
  };
  const auto found = kinds.find(element);
  if (found == kinds.end()) return std::nullopt;
  return found->second;
}

bool IsLayout(ControlKind kind) {
  return kind == ControlKind::kVerticalLayout || kind == ControlKind::kHorizontalLayout;
}

// Names the node for messages, with its name attribute when set: <Button name="close_btn">, or
// just <Label> without one.
std::string Where(const pugi::xml_node& node) {
  std::string where(1, '<');
  where += node.name();
  if (const char* name = node.attribute("name").value(); *name != '\0') {
    where += " name=\"";
    where += name;
    where += '"';
  }
  where += '>';
  return where;
}

// Always false, so callers can return it directly; the message is dropped when error is null.
bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

bool ParseControl(const pugi::xml_node& node, int depth, ControlDesc* desc, std::string* error) {
  // The root control comes in at depth 1 and each child one deeper, so at most kMaxLayoutDepth
  // levels of controls are accepted for the builders to recurse over.
  if (depth > kMaxLayoutDepth) return Fail(error, "layout nested deeper than " + std::to_string(kMaxLayoutDepth));
  const auto kind = KindOf(node.name());
  if (!kind) return Fail(error, "unknown element " + Where(node));
  desc->kind = *kind;
  // Set before the attributes run, so an explicit align still overrides the centred default that
  // buttons get.
  desc->align = *kind == ControlKind::kButton ? HAlign::kCenter : HAlign::kLeft;

  const auto& setters = ControlAttributes();
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    const auto setter = setters.find(attribute.name());
    if (setter == setters.end()) {
      return Fail(error, "unknown attribute " + std::string(attribute.name()) + " on " + Where(node));
    }
    if (!setter->second(*desc, attribute.value())) {
      return Fail(error, "bad value \"" + std::string(attribute.value()) + "\" for " + attribute.name() + " on " +
                             Where(node));
    }
  }
  // Runs for every kind, not just progress bars, and after all attributes, so their order does not
  // matter: min="10" alone fails because value is still 0, while min="10" value="10" passes.
  if (desc->minValue > desc->maxValue || desc->value < desc->minValue || desc->value > desc->maxValue) {
    return Fail(error, "progress range or value out of order on " + Where(node));
  }

  for (const pugi::xml_node& child : node.children()) {
    // Text and comment nodes are skipped, so text inside an element is ignored rather than
    // refused.
    if (child.type() != pugi::node_element) continue;
    // Only the two layout kinds may hold child elements.
    if (!IsLayout(desc->kind)) return Fail(error, Where(node) + " cannot hold " + Where(child));
    ControlDesc& childDesc = desc->children.emplace_back();
    // The first failure below stops the whole parse, with its message already set.
    if (!ParseControl(child, depth + 1, &childDesc, error)) return false;
  }
  return true;
}

bool ParseFont(const pugi::xml_node& node, FontDesc* font, std::string* error) {
  bool haveId = false;
  bool haveName = false;
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    const std::string_view name = attribute.name();
    const std::string_view value = attribute.value();
    bool ok = true;
    if (name == "id") {
      const auto id = ParseInt(value);
      // Ids run from 0 to 255, and sizes from 1 to 400 pixels.
      ok = id && *id >= 0 && *id < 256;
      if (ok) font->id = *id;
      haveId = true;
    } else if (name == "name") {
      font->face = std::string(value);
      ok = !value.empty();
      haveName = true;
    } else if (name == "size") {
      const auto size = ParseInt(value);
      ok = size && *size > 0 && *size <= 400;
      if (ok) font->size = *size;
    } else if (name == "bold" || name == "italic" || name == "underline") {
      const auto flag = ParseBool(value);
      ok = flag.has_value();
      // Picks the flag member by attribute name and assigns the parsed value to it.
      if (ok) (name == "bold" ? font->bold : name == "italic" ? font->italic : font->underline) = *flag;
    } else {
      return Fail(error, "unknown attribute " + std::string(name) + " on <Font>");
    }
    if (!ok) return Fail(error, "bad value \"" + std::string(value) + "\" for " + std::string(name) + " on <Font>");
  }
  // Size and the flags keep FontDesc's defaults when absent; haveName is set even for an empty
  // name, but that case has already failed above.
  if (!haveId || !haveName) return Fail(error, "<Font> needs id and name");
  return true;
}

}  // namespace

std::optional<LayoutDesc> ParseLayout(std::string_view xml, std::string* error) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    Fail(error, std::string("XML error: ") + parsed.description() + " at offset " + std::to_string(parsed.offset));
    return std::nullopt;
  }
  const pugi::xml_node window = document.document_element();
  // The outermost element must be <Window>; anything else is refused, whatever it holds.
  if (std::strcmp(window.name(), "Window") != 0) {
    Fail(error, "the root element must be <Window>");
    return std::nullopt;
  }

  LayoutDesc layout;
  bool haveSize = false;
  for (const pugi::xml_attribute& attribute : window.attributes()) {
    const std::string_view name = attribute.name();
    bool ok = false;
    if (name == "size") {
      const auto size = ParseSize(attribute.value());
      ok = size && size->width > 0 && size->height > 0;
      if (ok) layout.size = *size;
      // A zero or negative width or height fails here; only a good value counts as present.
      haveSize = ok;
    } else if (name == "captionheight") {
      const auto height = ParseInt(attribute.value());
      ok = height && *height >= 0;
      if (ok) layout.captionHeight = *height;
    } else {
      Fail(error, "unknown attribute " + std::string(name) + " on <Window>");
      return std::nullopt;
    }
    if (!ok) {
      Fail(error, "bad value \"" + std::string(attribute.value()) + "\" for " + std::string(name) + " on <Window>");
      return std::nullopt;
    }
  }
  if (!haveSize) {
    Fail(error, "<Window> needs a size");
    return std::nullopt;
  }

  bool haveRoot = false;
  std::set<int> fontIds;
  // Fonts may come before or after the root control; every other element is taken as the root and
  // must be a known control.
  for (const pugi::xml_node& child : window.children()) {
    if (child.type() != pugi::node_element) continue;
    if (std::strcmp(child.name(), "Font") == 0) {
      FontDesc font;
      if (!ParseFont(child, &font, error)) return std::nullopt;
      // A repeated id is refused rather than overriding the earlier font.
      if (!fontIds.insert(font.id).second) {
        Fail(error, "font id " + std::to_string(font.id) + " defined twice");
        return std::nullopt;
      }
      layout.fonts.push_back(std::move(font));
      continue;
    }
    if (haveRoot) {
      Fail(error, "<Window> holds more than one root control");
      return std::nullopt;
    }
    if (!ParseControl(child, 1, &layout.root, error)) return std::nullopt;
    haveRoot = true;
  }
  if (!haveRoot) {
    Fail(error, "<Window> holds no control");
    return std::nullopt;
  }
  return layout;
}

}  // namespace toolkit
