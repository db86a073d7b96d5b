/*
 * Checks how CXMLReader turns screen descriptions into view, control, soft key, menu and popup
 * records, and which error text it gives for a bad one. A test wraps a fragment into a whole
 * document with a screen_docs helper, loads it with a channel count, and then reads the records or
 * compares the message. LoadError serves the refusals: it loads into a new reader and turns the
 * exception into text. Expected values depend on names being compared by their first eight
 * characters and on the order of elements, so the odd spellings and nesting in the documents are
 * deliberate.
 */
#include "ui/shell/XMLReader.h"
#include "datamap/QuorException.h"
#include "ui/shell/DamagedDescriptions.h"

#include <gtest/gtest.h>

namespace
{
using screen_docs::Doc;

// An empty result means that the text loaded. Exceptions of other types are not caught and fail
// the calling test.
std::wstring LoadError(const std::string& text, int chans = 2)
{
    CXMLReader r;
    try
    {
        r.LoadText(text, chans);
    }
    catch (const CQuorException& e)
    {
        return e.GetErrorMessage().str();
    }
    return L"";
}
} // namespace

TEST(XMLReader, SchemesInheritColoursFromTheSchemeBefore)
{
    CXMLReader r;
    // colorschemeNight counts as a scheme because it shares its first eight characters, colorsch,
    // with colorscheme. colorsc stops one short of them, so two schemes are expected and not
    // three.
    r.LoadText(Doc("",
                   "<colorschemeNight name=\"Night\"><MENU_TEXT>7</MENU_TEXT></colorschemeNight>"
                   "<colorsc name=\"x\"><MENU_TEXT>9</MENU_TEXT></colorsc>"),
               2);
    const auto& s = r.GetSchemes();
    ASSERT_EQ(s.GetCount(), 2);
    EXPECT_EQ(s.Names()[1], L"Night");
    for (int i = 0; i < 17; ++i)
    {
        // The 7-character "colorsc" is no scheme, but the colour inside it still counts.
        COLORREF want = i == 15 ? 7u : static_cast<COLORREF>(100 + i);
        EXPECT_EQ((*s.Tables()[0])[i], static_cast<COLORREF>(100 + i));
        if (i != 15)
        {
            // Night sets one colour, so the rest must equal the first scheme's: entry 3, for
            // instance, is 103 in both tables.
            EXPECT_EQ((*s.Tables()[1])[i], want) << i;
        }
    }
    // Entry 15 is MENU_TEXT. It holds the 7 given by Night, although a 9 follows under colorsc.
    EXPECT_EQ((*s.Tables()[1])[15], 7u);
}

TEST(XMLReader, ChannelMaskSkipsWholeSubtrees)
{
    // The skipped view holds an error that must never be seen.
    std::string screens =
        "<view id=\"100\" channels=\"3\" priority=\"75\"><name>Home</name></view>"
        "<view id=\"101\" channels=\"2\" priority=\"75\"><control id=\"1\" channels=\"3\">"
        "<type>NOSUCHTYPE</type></control></view>"
        "<view id=\"102\" channels=\"1\" priority=\"0\"/>";
    CXMLReader one;
    // With one channel, the masks 3 and 1 are accepted and 2 is not, so views 100 and 102 remain
    // and the latter moves up to index 1.
    one.LoadText(Doc(screens), 1);
    ASSERT_EQ(one.GetViews().size(), 2u);
    EXPECT_EQ(one.GetViews()[0]->GetName(), L"Home");
    EXPECT_EQ(one.GetViews()[0]->GetPriority(), 75);
    EXPECT_EQ(one.GetViews()[1]->GetId(), 102);
    EXPECT_EQ(one.GetViews()[1]->GetPriority(), 254); // 0 is not kept
    // The view names no background, so this is the default.
    EXPECT_EQ(one.GetViews()[1]->backColor, 5);
    // With two channels the view in the middle is read as well and its unknown type is refused,
    // which proves that the first load really did skip it.
    EXPECT_NE(LoadError(Doc(screens), 2), L"");
}

TEST(XMLReader, LeavesGoToTheFirstCurrentRecord)
{
    // The text element occurs twice: inside the control it belongs to the control, and after the
    // control has closed it becomes the menu's title. The name inside the soft key goes to the
    // view, replacing nothing else in the key.
    std::string screens =
        "<view id=\"100\" channels=\"3\" priority=\"75\">"
        "<menu id=\"5\" channels=\"3\"><control id=\"6\" channels=\"3\"><text>ctl</text>"
        "<type>powerDisplay</type><align>right</align><channel>PRIMARY</channel>"
        "<MEASURE_x/><forecolor>MEASURE_whatever</forecolor><peakcolor>BUFFER</peakcolor>"
        "<fontsize> -12abc</fontsize></control>"
        "<text>menu title</text><menuitem>a</menuitem><menuitem>b</menuitem></menu>"
        "<softkey id=\"7\" keycode=\"112\" channels=\"3\"><name>Renamed</name>"
        "<command target=\"1\" param=\"2\" state=\"TRUE\">SHOW</command>"
        "<keycommand target=\"3\" param=\"4\" state=\"true\">CHANGEVIEW</keycommand></softkey>"
        "<keypress keycode=\"37\" channels=\"2\"><command target=\"0\" param=\"0\" "
        "state=\"x\">SWAPCHAN</command></keypress>"
        "</view>";
    CXMLReader r;
    r.LoadText(Doc(screens), 2);
    const CXMLView& v = *r.GetViews()[0];
    EXPECT_EQ(v.GetName(), L"Renamed");
    ASSERT_EQ(v.controls.size(), 1u);
    const CXMLControl& c = *v.controls[0];
    EXPECT_EQ(c.text, L"ctl");
    // Type names match in any case, so powerDisplay is found, whereas the lower-case right below
    // is not taken as an alignment.
    EXPECT_EQ(c.type, 9);
    EXPECT_EQ(c.alignment, 0); // lower case is not recognised
    EXPECT_EQ(c.channel, 3);
    // MEASURE_ is already eight characters, so whatever follows it makes no difference and the
    // result is colour 0.
    EXPECT_EQ(c.foreColor, 0);
    EXPECT_EQ(c.highlightColor, 7);
    // Leading space is skipped and reading stops at the first character that is no digit, so "
    // -12abc" gives -12.
    EXPECT_EQ(c.fontSize, -12);
    const CXMLMenu& m = *v.menus[0];
    EXPECT_EQ(m.title, L"menu title");
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.items[1], L"b");
    const CXMLSoftKey& k = *v.softKeys[0];
    EXPECT_EQ(k.GetKeyCode(), 112);
    // The command whose state is TRUE lands in list 1. The one with lower-case true is in list 0,
    // as is the key press command with state x.
    ASSERT_EQ(k.Steps(1).size(), 1u);
    EXPECT_EQ(k.Steps(1)[0].code, 0x8001u);
    ASSERT_EQ(k.Steps(0).size(), 1u);
    EXPECT_EQ(k.Steps(0)[0].code, 0x8005u);
    EXPECT_EQ(k.Steps(0)[0].target, 3);
    ASSERT_EQ(v.keyCommands.size(), 1u);
    EXPECT_EQ(v.keyCommands[0]->GetKeyCode(), 37);
    EXPECT_EQ(v.keyCommands[0]->GetCommand(0).code, 0x8006u);
}

// Each record kind's table of fields: every leaf it takes lands in its own member.
TEST(XMLReader, EveryLeafOfARecordKindReachesItsMember)
{
    const std::string place = "<xpos>11</xpos><ypos>12</ypos><width>13</width>"
                              "<height>14</height><text>t</text><type>POWERDISPLAY</type>"
                              "<element>LMV</element><channel>SCRCH_B</channel>"
                              "<fontsize>16</fontsize>";
    // Several colour names are cut to eight characters and must still be found: PEAK_FIL is 2,
    // PARAMETE is 4, HIGHLIGH is 6. The elements hilightc and highlightcolor already differ in
    // their third letter, so they fill two separate members.
    const std::string colours = "<forecolor>BAR_FILL</forecolor><backcolor>PEAK_FIL</backcolor>"
                                "<hilightc>FUNCTION</hilightc>"
                                "<highlightcolor>PARAMETE</highlightcolor>"
                                "<disabledcolor>HIGHLIGH</disabledcolor>"
                                "<bordercolor>BUFFER</bordercolor>";
    // Given to the control and the soft key alone; the menu gets its own options element and the
    // popup has none of the three.
    const std::string look = "<options>15</options><align>RIGHT</align><border>TRUE</border>";
    CXMLReader r;
    r.LoadText(Doc("<view id=\"1\" channels=\"3\" priority=\"9\">"
                   "<control id=\"2\" channels=\"3\">" +
                   place + colours + look +
                   "<name>n</name><penwidth>3</penwidth><tabindex>4</tabindex></control>"
                   "<softkey id=\"3\" keycode=\"113\" channels=\"3\">" +
                   place + colours + look +
                   "<group>5</group></softkey>"
                   "<menu id=\"4\" channels=\"3\">" +
                   place + colours +
                   "<options>15</options><menuitem>a</menuitem><menuitem>b</menuitem></menu>"
                   "<popup id=\"5\" channels=\"3\">" +
                   place + colours + "<tabindex>6</tabindex><menuitem>c</menuitem></popup></view>"),
               2);
    const CXMLView& v = *r.GetViews()[0];
    // A generic lambda, so one set of checks serves the different record types as long as their
    // members have the same names. The trace adds the kind to a failure message.
    auto common = [](const auto& rec, const char* kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(rec.x, 11);
        EXPECT_EQ(rec.y, 12);
        EXPECT_EQ(rec.width, 13);
        EXPECT_EQ(rec.height, 14);
        EXPECT_EQ(rec.type, 9);
        EXPECT_EQ(rec.element, L"LMV");
        EXPECT_EQ(rec.channel, 1);
        EXPECT_EQ(rec.fontSize, 16);
        EXPECT_EQ(rec.foreColor, 1);
        EXPECT_EQ(rec.backColor, 2);
        EXPECT_EQ(rec.hilightColor, 3);
        EXPECT_EQ(rec.highlightColor, 4);
        EXPECT_EQ(rec.disabledColor, 6);
        EXPECT_EQ(rec.borderColor, 7);
    };
    // Controls and soft keys share one record and one table.
    for (const CXMLControl* c :
         {v.controls[0].get(), static_cast<CXMLControl*>(v.softKeys[0].get())})
    {
        // Both pointers have the control type, so the address tells which record this is.
        const bool key = c == v.softKeys[0].get();
        common(*c, key ? "softkey" : "control");
        EXPECT_EQ(c->text, L"t");
        // Leaves that one of the two lacks must keep their defaults: the soft key was given no
        // name, pen width or tab index, and the control no group. A value carried over from the
        // record before would show here.
        EXPECT_EQ(c->name, key ? L" " : L"n");
        EXPECT_EQ(c->options, 15);
        EXPECT_EQ(c->alignment, 1);
        EXPECT_EQ(c->border, 1);
        EXPECT_EQ(c->penWidth, key ? 1 : 3);
        EXPECT_EQ(c->tabOrder, key ? -1 : 4);
        EXPECT_EQ(c->group, key ? 5 : 0);
    }
    const CXMLMenu& m = *v.menus[0];
    common(m, "menu");
    EXPECT_EQ(m.title, L"t");
    EXPECT_EQ(m.options, 15);
    EXPECT_EQ(m.items, (std::vector<CString>{L"a", L"b"}));
    const CXMLPopup& p = *v.popups[0];
    common(p, "popup");
    EXPECT_EQ(p.text, L"t");
    EXPECT_EQ(p.tabOrder, 6);
    EXPECT_EQ(p.items, (std::vector<CString>{L"c"}));
    // A popup's name is empty by default, where a soft key's is a single space.
    EXPECT_EQ(p.name, L"");
}

TEST(XMLReader, RecordDefaults)
{
    CXMLReader r;
    // The elements carry attributes but no leaves, so what is read below comes from the records'
    // own defaults.
    r.LoadText(
        Doc("<view id=\"1\" channels=\"3\" priority=\"9\"><control id=\"2\" channels=\"3\"/>"
            "<softkey id=\"3\" keycode=\"113\" channels=\"3\"/><menu id=\"4\" channels=\"3\"/>"
            "<popup id=\"5\" channels=\"3\"/></view>"),
        2);
    const CXMLView& v = *r.GetViews()[0];
    const CXMLControl& c = *v.controls[0];
    EXPECT_EQ(c.text, L" ");
    EXPECT_EQ(c.element, L"NONE");
    EXPECT_EQ(c.channel, 2);
    EXPECT_EQ(c.penWidth, 1);
    // The default depends on the kind of record: the text colour is -1 for a control but 0 for a
    // popup.
    EXPECT_EQ(c.foreColor, -1);
    EXPECT_EQ(c.tabOrder, -1);
    EXPECT_EQ(v.softKeys[0]->border, 1);
    EXPECT_EQ(v.softKeys[0]->alignment, 2);
    EXPECT_EQ(v.menus[0]->width, 100);
    EXPECT_EQ(v.menus[0]->fontSize, 16);
    // Even within a menu the colours start differently, 0 for this one and -1 for the border.
    EXPECT_EQ(v.menus[0]->hilightColor, 0);
    EXPECT_EQ(v.menus[0]->borderColor, -1);
    EXPECT_EQ(v.popups[0]->foreColor, 0);
    EXPECT_EQ(v.popups[0]->tabOrder, -1);
}

TEST(XMLReader, NestedControlLeavesNoCurrentControl)
{
    // When the inner control closes, the outer one does not become current again. The xpos after
    // it therefore has no record to go to and is refused by name.
    std::string screens = "<view id=\"1\" channels=\"3\" priority=\"9\"><control id=\"2\" "
                          "channels=\"3\"><control id=\"3\" channels=\"3\"/><xpos>4</xpos>"
                          "</control></view>";
    EXPECT_EQ(LoadError(Doc(screens)),
              L"CXMLReader::ParseTree threw Unexpected name \"xpos\" in XML");
}

TEST(XMLReader, DamagedDescriptionsAreRefused)
{
    for (const auto& c : screen_docs::DamagedDescriptions())
    {
        // Widened one character at a time, which is right for plain ASCII messages.
        std::wstring want(c.error.begin(), c.error.end());
        // A document that loads gives an empty string, so it fails the comparison with its
        // expected message.
        EXPECT_EQ(LoadError(c.doc), want) << c.what;
    }
}

TEST(XMLReader, NestingUpToTheLimitLoads)
{
    // Root, screens, view, control and text are five levels of their own.
    EXPECT_EQ(LoadError(screen_docs::LabelDoc("<text>" + screen_docs::Nested(59) + "</text>")),
              L"");
    // Five levels and 59 more make 64, which is still accepted; with 60 the depth is 65. The
    // message names LoadXML even though the text came in through LoadText.
    EXPECT_EQ(LoadError(screen_docs::LabelDoc("<text>" + screen_docs::Nested(60) + "</text>")),
              L"CXMLReader::LoadXML threw Elements nested deeper than 64 levels in XML document!");
}

TEST(XMLReader, PlacementAtTheScreenEdgesLoads)
{
    struct P
    {
        // Position and size are each tried at an edge value. With xpos and width both 320 the
        // control would end at 640, and the numbers are still stored unchanged.
        const char* leaves;
        int x, y, width, height;
    } cases[] = {
        {"<xpos>320</xpos><ypos>240</ypos><width>320</width><height>240</height>", 320, 240, 320,
         240},
        {"<xpos>-320</xpos><ypos>-240</ypos><width>0</width><height>0</height>", -320, -240, 0, 0},
    };
    for (const auto& c : cases)
    {
        CXMLReader r;
        r.LoadText(screen_docs::LabelDoc(c.leaves), 2);
        // at throws when the view or the control is missing, so an empty result fails the test
        // instead of reading past the end.
        const CXMLControl& rec = *r.GetViews().at(0)->controls.at(0);
        EXPECT_EQ(rec.x, c.x) << c.leaves;
        EXPECT_EQ(rec.y, c.y) << c.leaves;
        EXPECT_EQ(rec.width, c.width) << c.leaves;
        EXPECT_EQ(rec.height, c.height) << c.leaves;
    }
}

TEST(XMLReader, MissingFileNamesThePath)
{
    CXMLReader r;
    try
    {
        r.LoadXML(L"\\Flash\\NoSuchFile.xml", 2);
        // Reached when nothing was thrown; without it, a load that succeeded would pass unnoticed.
        FAIL();
    }
    catch (const CQuorException& e)
    {
        // The path appears as it was passed in, with its backslashes and not as a path of the host
        // system.
        EXPECT_EQ(e.GetErrorMessage(),
                  L"CXMLReader::LoadXML threw Failed to open file:  \\Flash\\NoSuchFile.xml");
    }
}

TEST(XMLReader, NameKeysUseEightCharacters)
{
    // Both names begin with keycomma, so their keys are equal. Names shorter than eight characters
    // differ by any extra letter, as text and textx do.
    EXPECT_EQ(CXMLReader::MakeNameKey(L"keycommand"), CXMLReader::MakeNameKey(L"keycomma"));
    EXPECT_NE(CXMLReader::MakeNameKey(L"text"), CXMLReader::MakeNameKey(L"textx"));
    EXPECT_EQ(CXMLReader::BStrToColorIndex(L"BUFFER"), 7);
    EXPECT_EQ(CXMLReader::BStrToMsgCode(L"STRREFB"), 0x801Bu);
    struct N
    {
        const wchar_t* text;
        // Spaces and a sign may come first, and reading ends at the first other character; with no
        // digits at all the result is 0, not an error.
        int want;
    } nums[] = {{L"42", 42}, {L"  -7x", -7}, {L"+3", 3}, {L"abc", 0}, {L"", 0}};
    for (auto& n : nums)
        EXPECT_EQ(CXMLReader::ToNumber(n.text), n.want) << n.text;
}
