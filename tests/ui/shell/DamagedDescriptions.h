/*
 * Builds XML screen descriptions as strings and pairs each damaged one with the exact error text
 * the loader must give. Doc wraps screens in a root with a complete colour scheme, so that an
 * error comes from the screens and not from missing parts around them. LabelDoc uses Doc to place
 * leaves inside one record of one view, and Nested makes deep element trees for it.
 * DamagedDescriptions gathers the cases in one table, so every test that walks it checks the same
 * documents and messages.
 */
#pragma once
// Screen descriptions the loader must refuse, each with the error it gives. Run through
// the loader (tests/ui/shell) and through the program's start-up (tests/e2e).
#include <string>
#include <vector>

namespace screen_docs
{
// A complete first scheme, then the given screens.
inline std::string Doc(const std::string& screens, const std::string& colors = "")
{
    std::string c = "<colors><colorscheme name=\"Day\">";
    // The order fixes the colour indexes. Colour n gets the value 100 + n, so MEASURE_COLOR is
    // 100, BACKGROUND (index 5) is 105 and MENU_TEXT (index 15) is 115. Tests compare with these
    // numbers, so a tag moved here changes what they expect.
    const char* tags[] = {"MEASURE_COLOR", "BAR_FILL",       "PEAK_FILL",    "FUNCTION",
                          "PARAMETER",     "BACKGROUND",     "HIGHLIGHT",    "BUFFER",
                          "SECONDARY",     "PRIMARY_COLOR",  "MATH_CHANNEL", "BAR_BACK",
                          "MENU_BACK",     "MENU_HIGHLIGHT", "MENU_TITLE",   "MENU_TEXT",
                          "MENU_DISABLED"};
    int i = 0;
    for (const char* t : tags)
        c += std::string("<") + t + ">" + std::to_string(100 + i++) + "</" + t + ">";
    // The extra colour elements follow the finished first scheme but stay inside <colors>, so a
    // second scheme can inherit from the first.
    c += "</colorscheme>" + colors + "</colors>";
    return "<root>" + c + "<screens>" + screens + "</screens></root>";
}

// A view holding one label whose leaves are given.
inline std::string LabelDoc(const std::string& leaves, const std::string& container = "control")
{
    // A soft key must have a keycode attribute. Without it the load would end with an error about
    // the attribute and not about the leaves under test.
    std::string open = "<" + container + " id=\"1\" channels=\"3\"" +
                       (container == "softkey" ? " keycode=\"112\"" : "") + ">";
    // The LABEL type comes before the given leaves, so a <type> among them is read as a second
    // one, after a valid type.
    return Doc("<view id=\"100\" channels=\"3\" priority=\"75\">" + open + "<type>LABEL</type>" +
               leaves + "</" + container + "></view>");
}

// Elements nested `levels` deep around a text.
inline std::string Nested(int levels, const std::string& text = "x")
{
    std::string s;
    // Each level costs seven characters, three for the opening tag and four for the closing one.
    // At 100,000 levels that is 700,000 characters, reserved in one step.
    s.reserve(static_cast<std::size_t>(levels) * 7 + text.size());
    for (int i = 0; i < levels; ++i)
        s += "<a>";
    s += text;
    for (int i = 0; i < levels; ++i)
        s += "</a>";
    return s;
}

// One refused document. The error is compared whole, so double blanks and a trailing blank, as in
// "LABEL ", are part of it.
struct Damaged
{
    const char* what;
    std::string doc;
    std::string error; // the program exception's text, as the "ERROR" box shows it
};

// Sizes and positions are judged against a screen of 320 by 240, so a menu height of 241 is the
// smallest that fails. Where width and height are both too large, the message names the width,
// which comes first in the document.
inline const std::vector<Damaged>& DamagedDescriptions()
{
    // The view is left open here, so each case that starts with v must close it with </view>;
    // otherwise the document would fail as not well-formed.
    const std::string v = "<view id=\"1\" channels=\"3\" priority=\"9\">";
    // The table is built on the first call and kept until the program ends, so the returned
    // reference stays valid and the very large first document is made only once.
    static const std::vector<Damaged> cases = {
        {"elements nested 100,000 deep in a control's text",
         LabelDoc("<text>" + Nested(100000) + "</text>"),
         "CXMLReader::LoadXML threw Elements nested deeper than 64 levels in XML document!"},
        {"a left edge that overflows the right edge", LabelDoc("<xpos>2147483647</xpos>"),
         "CXMLReader::ParseTree threw Value 2147483647 of \"xpos\" in control 1 is outside the "
         "screen"},
        {"a soft key far above the screen", LabelDoc("<ypos>-2147483648</ypos>", "softkey"),
         "CXMLReader::ParseTree threw Value -2147483648 of \"ypos\" in softkey 1 is outside the "
         "screen"},
        {"a control of 1,000,000 x 1,000,000 pixels",
         LabelDoc("<width>1000000</width><height>1000000</height>"),
         "CXMLReader::ParseTree threw Value 1000000 of \"width\" in control 1 is outside the "
         "screen"},
        {"a menu taller than the screen",
         Doc(v + "<menu id=\"4\" channels=\"3\"><height>241</height></menu></view>"),
         "CXMLReader::ParseTree threw Value 241 of \"height\" in menu 4 is outside the screen"},
        {"a pop-up of negative width",
         Doc(v + "<popup id=\"5\" channels=\"3\"><width>-1</width></popup></view>"),
         "CXMLReader::ParseTree threw Value -1 of \"width\" in popup 5 is outside the screen"},
        {"not well-formed", "<root><colors>",
         "CXMLReader::LoadXML threw IXMLDOMDocument load method failed!! Return code -1."},
        {"no colours", "<root><screens/></root>",
         "CXMLReader::LoadXML threw Failed to find <colors> in XML document! Return code 0."},
        {"no screens", "<root><colors/></root>",
         "CXMLReader::LoadXML threw Failed to find <screens> in XML document! Return code 0."},
        {"a view without its priority", Doc("<view id=\"1\" channels=\"3\"/>"),
         "CXMLReader::ParseTree threw Required XML Attribute priority not found in node view"},
        {"a control outside a view", Doc("<control id=\"1\" channels=\"3\"/>"),
         "CXMLReader::ParseTree threw Unexpected name, control in XML"},
        {"a menu outside a view", Doc("<menu id=\"1\" channels=\"3\"/>"),
         "CXMLReader::ParseTree threw Unexpected name, menu in XML"},
        {"a pop-up outside a view", Doc("<popup id=\"1\" channels=\"3\"/>"),
         "CXMLReader::ParseTree threw Unexpected name, popup in XML"},
        {"a soft key outside a view", Doc("<softkey id=\"1\" keycode=\"1\" channels=\"3\"/>"),
         "CXMLReader::ParseTree threw Unexpected name, softkey in XML"},
        {"a key command outside a view", Doc("<keypress keycode=\"1\" channels=\"3\"/>"),
         "CXMLReader::ParseTree threw Unexpected name, keypress in XML"},
        {"a command outside a soft key",
         Doc(v + "<command target=\"1\" param=\"1\" state=\"x\">SHOW</command></view>"),
         "CXMLReader::ParseTree threw Unexpected name, command in XML"},
        {"a leaf outside any record", Doc(v + "<text>x</text></view>"),
         "CXMLReader::ParseTree threw Unexpected name \"text\" in XML"},
        {"a hilight colour outside any record",
         Doc(v + "<hilightcolour>MENU_TEXT</hilightcolour></view>"),
         "CXMLReader::ParseTree threw Unexpected name \"hilightcolour\" in XML"},
        {"an unknown type", LabelDoc("<type>NOSUCH</type>"),
         "CXMLReader::BStrToControlType threw Invalid type parameter:  NOSUCH"},
        {"a type name with a trailing blank", LabelDoc("<type>LABEL </type>"),
         "CXMLReader::BStrToControlType threw Invalid type parameter:  LABEL "},
        {"an unknown colour tag", LabelDoc("<forecolor>PINK</forecolor>"),
         "CXMLReader::BStrToColorIndex threw Invalid color tag:  PINK"},
        {"an unknown command tag",
         Doc(v + "<keypress keycode=\"1\" channels=\"3\"><command target=\"1\" param=\"1\" "
                 "state=\"x\">SHOWME</command></keypress></view>"),
         "CXMLReader::BStrToMsgCode threw Invalid command tag:  SHOWME"},
        {"a scheme without its name", "<root><colors><colorscheme/></colors><screens/></root>",
         "CXMLReader::ParseTree threw Required XML Attribute name not found in node colorscheme"},
    };
    return cases;
}
} // namespace screen_docs
