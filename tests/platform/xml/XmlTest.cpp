/*
 * Checks the XML document and node classes through their public calls, on text in memory and on
 * files. Texts are parsed with LoadText, files with Load, and both give a LoadResult that
 * separates a parse failure from a file that could not be opened. After a good load the tests go
 * from DocumentElement down through ChildNodes and compare names, types, attributes and text. The
 * file test writes into a temporary folder, loads by host path first, then makes that folder the
 * data root and loads by device path.
 */
#include "platform/xml/Xml.h"
#include "platform/fs/FileSystem.h"
#include "support/TempFolder.h"
#include "ui/shell/DamagedDescriptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using platform::xml::Document;
using platform::xml::Node;
using platform::xml::NodeType;

namespace
{
// Shared by the walking test and the device-path load. The indentation between elements must
// vanish on parsing, while the blank after LABEL must stay, so reformatting this text can change
// what the tests prove. The reference &#181; is the micro sign, U+00B5.
const char* const kScreens = R"(<?xml version="1.0"?>
<root>
  <!-- schemes -->
  <colors>
    <colorscheme name="Day"><FOREGROUND>255</FOREGROUND></colorscheme>
  </colors>
  <screens>
    <view id="100" channels="3" priority="75">
      <control id="7"><type>LABEL </type><text>12 &amp; 3 &#181;W</text><x>10</x></control>
      <softkey id="1" keycode="112"><command target="0" param="1" state="TRUE">SHOW</command></softkey>
    </view>
  </screens>
</root>)";

// Keeps the element children in document order and drops comments and text. Callers index the
// result directly, so the fixture must hold the elements they ask for.
std::vector<Node> Elements(const Node& n)
{
    std::vector<Node> out;
    for (const Node& c : n.ChildNodes())
        if (c.IsElement()) out.push_back(c);
    return out;
}
} // namespace

TEST(XmlTest, WalksElementsNamesAttributesAndText)
{
    Document doc;
    ASSERT_EQ(doc.LoadText(kScreens), Document::LoadResult::Ok);
    Node root = doc.DocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.Name(), L"root");
    auto kids = root.ChildNodes();
    ASSERT_EQ(kids.size(), 3u); // comment, colors, screens: no whitespace nodes
    EXPECT_EQ(kids[0].Type(), NodeType::Comment);
    EXPECT_EQ(kids[0].Name(), L"#comment");
    EXPECT_EQ(kids[1].Name(), L"colors");
    EXPECT_EQ(kids[2].Name(), L"screens");

    Node view = Elements(kids[2])[0];
    EXPECT_EQ(view.Attribute(L"id").value_or(L"?"), L"100");
    EXPECT_EQ(view.Attribute(L"priority").value_or(L"?"), L"75");
    EXPECT_FALSE(view.Attribute(L"ID").has_value()); // names are case-sensitive
    EXPECT_FALSE(view.Attribute(L"missing").has_value());

    Node control = Elements(view)[0];
    auto leaves = Elements(control);
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[0].Text(), L"LABEL "); // not trimmed
    EXPECT_EQ(leaves[1].Text(), L"12 & 3 \u00B5W");
    EXPECT_EQ(leaves[2].Text(), L"10");
    ASSERT_EQ(leaves[2].ChildCount(), 1);
    EXPECT_EQ(leaves[2].ChildNodes()[0].Type(), NodeType::Text);
    EXPECT_EQ(leaves[2].ChildNodes()[0].Name(), L"#text");
    // The texts of the three leaves are joined in document order with nothing between them, which
    // is why W and 10 run together.
    EXPECT_EQ(control.Text(), L"LABEL 12 & 3 \u00B5W10"); // subtree text

    // The second element of the view is the softkey, and its first element is the command.
    Node cmd = Elements(Elements(view)[1])[0];
    EXPECT_EQ(cmd.Name(), L"command");
    EXPECT_EQ(cmd.Attribute(L"state").value_or(L""), L"TRUE");
    EXPECT_EQ(cmd.Text(), L"SHOW");
    EXPECT_EQ(cmd.Parent().Name(), L"softkey");
}

TEST(XmlTest, EmptyElementsHaveNoChildren)
{
    Document doc;
    // Three ways to be empty: a self-closing tag with an attribute, whitespace alone, and a start
    // tag followed at once by its end tag. The attribute does not count as a child, and the two
    // blanks in b leave no text node.
    ASSERT_EQ(doc.LoadText("<a><colorscheme name=\"x\"/><b>  </b><c></c></a>"),
              Document::LoadResult::Ok);
    auto kids = doc.DocumentElement().ChildNodes();
    ASSERT_EQ(kids.size(), 3u);
    for (const auto& k : kids)
        EXPECT_FALSE(k.HasChildNodes()) << k.Name().ToUtf8();
    EXPECT_EQ(kids[1].Text(), L"");
}

TEST(XmlTest, DepthAndTextOfAnyNesting)
{
    using screen_docs::Nested;
    // Depth counts elements along the deepest branch, with the root as 1; text and comments add
    // nothing. In the second case a, d and e make 3. In the last, branches of 3 and 5 under the
    // root give 1 + 5 = 6, not their sum. The case of 100001 levels fails if loading, measuring or
    // reading text needs more stack than a thread has at that depth.
    struct Case
    {
        std::string text;
        int depth;
        const wchar_t* want;
    } cases[] = {
        {"<a/>", 1, L""},
        {"<a>x<b>y<!--c--><c/></b>z<d><e>w</e></d></a>", 3, L"xyzw"},
        {"<a>" + Nested(100000, "deep") + "<b>after</b></a>", 100001, L"deepafter"},
        {"<a>" + Nested(3, "1") + Nested(5, "2") + "</a>", 6, L"12"},
    };
    for (const auto& c : cases)
    {
        Document doc;
        ASSERT_EQ(doc.LoadText(c.text), Document::LoadResult::Ok) << c.depth;
        EXPECT_EQ(doc.Depth(), c.depth);
        EXPECT_EQ(doc.DocumentElement().Text(), c.want) << c.depth;
    }
}

TEST(XmlTest, MalformedAndMissingFilesFailDifferently)
{
    struct Case
    {
        // In turn: a wrongly nested end tag, no content, text without an element, an element left
        // open, and two roots.
        const char* text;
    } bad[] = {{"<a><b></a>"}, {""}, {"just text"}, {"<a>"}, {"<a/><b/>"}};
    for (const auto& c : bad)
    {
        Document doc;
        EXPECT_EQ(doc.LoadText(c.text), Document::LoadResult::ParseFailed) << c.text;
        // A failed parse leaves no partial tree: the document element tests false, and the error
        // text says something.
        EXPECT_FALSE(doc.DocumentElement());
        EXPECT_FALSE(doc.ErrorText().IsEmpty());
    }
    Document doc;
    EXPECT_EQ(doc.Load(L"/nonexistent/dir/XMLFile1.xml"), Document::LoadResult::OpenFailed);
}

TEST(XmlTest, LoadsHostAndDevicePathsInTheirEncodings)
{
    testsupport::TempFolder tmp("ze-xml");
    const auto& dir = tmp.Path();
    std::filesystem::create_directories(dir / "Flash");
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything loads it. Binary mode keeps the bytes exactly as written.
        std::ofstream(dir / "Flash" / "XMLFile1.xml", std::ios::binary) << kScreens;
        // Windows-1252: 0xB5 is the micro sign
        std::ofstream(dir / "latin.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"windows-1252\"?><t>5 \xB5W</t>";
        // undeclared but not UTF-8: read as Windows-1252 too
        std::ofstream(dir / "raw.xml", std::ios::binary) << "<t>\xB5</t>";
        // UTF-8 with a byte order mark
        std::ofstream(dir / "bom.xml", std::ios::binary) << "\xEF\xBB\xBF<t>\xC2\xB5</t>";
    }
    struct Case
    {
        const char* file;
        const wchar_t* text;
    } cases[] = {{"latin.xml", L"5 \u00B5W"}, {"raw.xml", L"\u00B5"}, {"bom.xml", L"\u00B5"}};
    for (const auto& c : cases)
    {
        Document doc;
        ASSERT_EQ(doc.Load(CString((dir / c.file).string().c_str())), Document::LoadResult::Ok)
            << c.file;
        EXPECT_EQ(doc.DocumentElement().Text(), c.text) << c.file;
    }
    // From here on device paths resolve below the temporary folder, so \flash\xmlfile1.XML finds
    // Flash/XMLFile1.xml.
    platform::fs::SetDataRoot(dir);
    Document dev;
    ASSERT_EQ(dev.Load(L"\\flash\\xmlfile1.XML"), Document::LoadResult::Ok); // case-insensitive
    EXPECT_EQ(dev.DocumentElement().Name(), L"root");
    EXPECT_EQ(dev.Load(L"\\Flash\\Missing.xml"), Document::LoadResult::OpenFailed);
    // A path that climbs with .. gives the same result as a missing file.
    EXPECT_EQ(dev.Load(L"\\Flash\\..\\..\\etc\\passwd"), Document::LoadResult::OpenFailed);
}
