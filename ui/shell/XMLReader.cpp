/*
 * Turns an XML screen description into colour schemes and view records. LoadText parses the text,
 * checks its depth and hands the top-level sections to two recursive walks, ParseColors and
 * ParseTree. ParseTree keeps the record being filled in a member pointer, set when its element
 * opens and cleared after its children, so that leaves and commands further down know where they
 * belong. ApplyLeaf picks the record for a leaf, and tables of member pointers say which member
 * takes the value. Below the top level, element names are compared by a key of their first 8
 * bytes. Failures are thrown as CQuorException.
 */
#include "ui/shell/XMLReader.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "platform/fs/FileSystem.h"
#include "platform/gui/GuiTypes.h"
#include "platform/text/CodePage.h"
#include "platform/xml/Xml.h"
#include "ui/shell/ScreenTables.h"

#include <array>
#include <climits>
#include <cwctype>
#include <span>

using platform::xml::Node;

namespace
{
constexpr const wchar_t* kClass = L"CXMLReader";
// Deeper than any real description; the walk below recurses once per level.
constexpr int kMaxDepth = 64;

// Being noreturn, it can end a function that returns a value, as the lookups below do when no
// entry matches.
[[noreturn]] void Fail(const wchar_t* function, const CString& message)
{
    throw CQuorException(kClass, function, message);
}

// Table names go through the same key as element names, so a long name and its 8-character form
// compare equal.
std::uint64_t Key(const wchar_t* name)
{
    return CXMLReader::MakeNameKey(name);
}

// The kinds of record a leaf can go to, in the order the leaf tries them.
enum Kind
{
    kControl,
    kMenu,
    kSoftKey,
    kPopup,
    kView
};

// How Convert reads a leaf's text. Text and Item both keep the string as it stands; whether it
// replaces a member or is appended to a list depends on the field's slot, not on this value.
enum class Value
{
    Number,
    Text,
    Type,
    Channel,
    Align,
    Border,
    Color,
    Item
};

// What a leaf sets, apart from its XML name: two names may share a field, as peakcolor and
// highlightcolor do. Hilight and Highlight are separate fields with separate members.
enum class Field
{
    X,
    Y,
    Width,
    Height,
    Text,
    Name,
    Type,
    Element,
    Channel,
    Options,
    Align,
    Border,
    FontSize,
    PenWidth,
    Group,
    TabOrder,
    Item,
    Fore,
    Back,
    Hilight,
    Highlight,
    Disabled,
    BorderColor
};

struct Leaf
{
    const wchar_t* name; // matched on its first 8 characters
    Field field;
    Value value;
    // Tried front to back: ApplyLeaf takes the first kind that has a record open. The order
    // matters only when records of different kinds are nested.
    std::vector<Kind> kinds;
    bool required; // fails when no record takes it
};

const std::vector<Leaf>& Leaves()
{
    // Built on the first call and then kept, so pointers to its rows and their kinds stay good for
    // the whole walk. In backcolor the view comes last: inside a control the leaf colours the
    // control, and only directly in the view does it colour the view. A new name must differ from
    // the others within its first 8 characters, or FindLeaf stops at the earlier row.
    static const std::vector<Leaf> leaves = {
        {L"xpos", Field::X, Value::Number, {kControl, kMenu, kSoftKey, kPopup}, true},
        {L"ypos", Field::Y, Value::Number, {kControl, kMenu, kSoftKey, kPopup}, true},
        {L"width", Field::Width, Value::Number, {kControl, kSoftKey, kPopup, kMenu}, true},
        {L"height", Field::Height, Value::Number, {kControl, kSoftKey, kPopup, kMenu}, true},
        {L"text", Field::Text, Value::Text, {kControl, kMenu, kSoftKey, kPopup}, true},
        {L"name", Field::Name, Value::Text, {kControl, kView}, false},
        {L"type", Field::Type, Value::Type, {kControl, kPopup, kMenu, kSoftKey}, true},
        {L"element", Field::Element, Value::Text, {kControl, kMenu, kPopup, kSoftKey}, true},
        {L"channel", Field::Channel, Value::Channel, {kControl, kMenu, kPopup, kSoftKey}, true},
        {L"options", Field::Options, Value::Number, {kControl, kSoftKey, kMenu}, true},
        {L"align", Field::Align, Value::Align, {kControl, kSoftKey}, true},
        {L"border", Field::Border, Value::Border, {kControl, kSoftKey}, true},
        {L"fontsize", Field::FontSize, Value::Number, {kControl, kSoftKey, kPopup, kMenu}, true},
        {L"penwidth", Field::PenWidth, Value::Number, {kControl}, true},
        {L"group", Field::Group, Value::Number, {kSoftKey}, true},
        {L"tabindex", Field::TabOrder, Value::Number, {kControl, kPopup}, true},
        {L"menuitem", Field::Item, Value::Item, {kMenu, kPopup}, true},
        {L"forecolor", Field::Fore, Value::Color, {kControl, kSoftKey, kMenu, kPopup}, true},
        {L"backcolor", Field::Back, Value::Color, {kControl, kSoftKey, kMenu, kPopup, kView}, true},
        {L"hilightc", Field::Hilight, Value::Color, {kControl, kSoftKey, kMenu, kPopup}, true},
        {L"highlightcolor",
         Field::Highlight,
         Value::Color,
         {kControl, kSoftKey, kMenu, kPopup},
         true},
        {L"peakcolor", Field::Highlight, Value::Color, {kControl}, true},
        {L"disabledcolor",
         Field::Disabled,
         Value::Color,
         {kControl, kSoftKey, kMenu, kPopup},
         true},
        {L"mincolor", Field::Disabled, Value::Color, {kControl}, true},
        {L"bordercolor",
         Field::BorderColor,
         Value::Color,
         {kControl, kSoftKey, kMenu, kPopup},
         true},
    };
    return leaves;
}

const Leaf* FindLeaf(std::uint64_t key)
{
    for (const auto& leaf : Leaves())
        if (Key(leaf.name) == key) return &leaf;
    return nullptr;
}

// What a leaf's text becomes, as an int or a string.
struct LeafValue
{
    int number = 0;
    CString text;
};

LeafValue Convert(const Leaf& leaf, const CString& text)
{
    // The text is kept for every leaf, while number stays 0 for Text and Item. Type and Color
    // throw on a word they don't know; Channel, Align and Border fall back to a default instead.
    LeafValue v;
    v.text = text;
    switch (leaf.value)
    {
    case Value::Number:
        v.number = CXMLReader::ToNumber(text);
        break;
    case Value::Type:
        v.number = CXMLReader::BStrToControlType(text);
        break;
    case Value::Channel:
        // An unlisted word, or no text, gives 2; that is the default and the one code no listed
        // word yields.
        v.number = text == L"SCRCH_A"     ? 0
                   : text == L"SCRCH_B"   ? 1
                   : text == L"PRIMARY"   ? 3
                   : text == L"SECONDARY" ? 4
                                          : 2;
        break;
    case Value::Align:
        v.number = text == L"RIGHT" ? 1 : text == L"CENTER" ? 2 : 0;
        break;
    case Value::Border:
        v.number = text == L"TRUE" ? 1 : 0;
        break;
    case Value::Color:
        v.number = CXMLReader::BStrToColorIndex(text);
        break;
    case Value::Text:
    case Value::Item:
        break;
    }
    return v;
}

// Positions and sizes a view can use: within a screen's width or height of its
// origin, sizes no larger than the screen. So no edge sum can overflow.
void CheckPlacement(const Leaf& leaf, int value, const wchar_t* record, int id)
{
    // Leaves other than x, y, width and height pass unchecked, so this can be called for every
    // leaf of a record.
    const bool across = leaf.field == Field::X || leaf.field == Field::Width;
    const bool size = leaf.field == Field::Width || leaf.field == Field::Height;
    if (!across && !size && leaf.field != Field::Y) return;
    const int screen = GetSystemMetrics(across ? SM_CXSCREEN : SM_CYSCREEN);
    // On a screen 800 wide, xpos may run from -800 to 800 and width from 0 to 800. The limits come
    // from the screen at load time, so one description can pass on a large screen and fail on a
    // smaller one. A number too long for an int has been clamped by ToNumber and is refused here.
    if (value >= (size ? 0 : -screen) && value <= screen) return;
    Fail(L"ParseTree", CString::Formatted(L"Value %d of \"%s\" in %s %d is outside the screen",
                                          value, leaf.name, record, id));
}

// Where a field goes in a record of kind R: an int member, a text member, or one more
// item of a list.
template <class R> struct FieldSlot
{
    // One of the three pointers below must be set. Store tests number, then text, and otherwise
    // uses items without a test; the Number, Text and Items helpers each fill exactly one.
    Field field;
    int R::*number = nullptr;
    CString R::*text = nullptr;
    std::vector<CString> R::*items = nullptr;
};

template <class R> constexpr FieldSlot<R> Number(Field f, int R::*m)
{
    return {f, m, nullptr, nullptr};
}
template <class R> constexpr FieldSlot<R> Text(Field f, CString R::*m)
{
    return {f, nullptr, m, nullptr};
}
template <class R> constexpr FieldSlot<R> Items(Field f, std::vector<CString> R::*m)
{
    return {f, nullptr, nullptr, m};
}

// The fields that controls, soft keys, menus and pop-ups share, by the same member names.
template <class R> constexpr auto CommonFields()
{
    // R is given explicitly so that a member R inherits still yields a pointer of R's own type. A
    // record kind that lacks one of these members does not compile.
    return std::array{
        Number<R>(Field::X, &R::x),
        Number<R>(Field::Y, &R::y),
        Number<R>(Field::Width, &R::width),
        Number<R>(Field::Height, &R::height),
        Number<R>(Field::Type, &R::type),
        Text<R>(Field::Element, &R::element),
        Number<R>(Field::Channel, &R::channel),
        Number<R>(Field::FontSize, &R::fontSize),
        Number<R>(Field::Fore, &R::foreColor),
        Number<R>(Field::Back, &R::backColor),
        Number<R>(Field::Hilight, &R::hilightColor),
        Number<R>(Field::Highlight, &R::highlightColor),
        Number<R>(Field::Disabled, &R::disabledColor),
        Number<R>(Field::BorderColor, &R::borderColor),
    };
}

// Each record kind's own fields (soft keys are controls).
constexpr FieldSlot<CXMLControl> kControlFields[] = {
    Text(Field::Text, &CXMLControl::text),         Text(Field::Name, &CXMLControl::name),
    Number(Field::Options, &CXMLControl::options), Number(Field::Align, &CXMLControl::alignment),
    Number(Field::Border, &CXMLControl::border),   Number(Field::PenWidth, &CXMLControl::penWidth),
    Number(Field::Group, &CXMLControl::group),     Number(Field::TabOrder, &CXMLControl::tabOrder),
};
// The same text leaf that fills a control's text fills a menu's title: the slot decides, not the
// XML name.
constexpr FieldSlot<CXMLMenu> kMenuFields[] = {
    Text(Field::Text, &CXMLMenu::title),
    Number(Field::Options, &CXMLMenu::options),
    Items(Field::Item, &CXMLMenu::items),
};
constexpr FieldSlot<CXMLPopup> kPopupFields[] = {
    Text(Field::Text, &CXMLPopup::text),
    Number(Field::TabOrder, &CXMLPopup::tabOrder),
    Items(Field::Item, &CXMLPopup::items),
};

template <class R>
bool Store(R& r, std::span<const FieldSlot<R>> slots, Field f, const LeafValue& v)
{
    for (const FieldSlot<R>& slot : slots)
    {
        // The first slot for the field wins, so a field belongs in one row of a table only.
        if (slot.field != f) continue;
        // Numbers and texts overwrite, so a repeated leaf leaves its last value; each menuitem
        // adds one more entry, in document order.
        if (slot.number)
            r.*slot.number = v.number;
        else if (slot.text)
            r.*slot.text = v.text;
        else
            (r.*slot.items).push_back(v.text);
        return true;
    }
    return false;
}

// A field the record kind has no member for is ignored.
template <class R>
void SetField(R& r, std::span<const FieldSlot<R>> own, Field f, const LeafValue& v)
{
    // Searched before the record's own table, so a field listed in both would go to the common
    // member.
    static constexpr auto kCommon = CommonFields<R>();
    if (!Store<R>(r, kCommon, f, v)) Store<R>(r, own, f, v);
}
} // namespace

void CColorSchemes::Add(const COLORREF* colors, const CString& name)
{
    // Each scheme gets a table of its own, because the reader goes on to reuse the array it passes
    // in. The caller must supply at least kSchemeColors entries.
    auto table = std::make_shared<SchemeTable>();
    for (int i = 0; i < kSchemeColors; ++i)
        (*table)[static_cast<size_t>(i)] = colors[i];
    m_tables.push_back(std::move(table));
    AddName(name);
}

CXMLReader::CXMLReader() = default;
CXMLReader::~CXMLReader() = default;

std::uint64_t CXMLReader::MakeNameKey(const CString& name)
{
    // The key counts bytes of the code page, not wide characters, and case matters. "xpos" gives
    // 0x736F7078: x (0x78) in the lowest byte, s (0x73) in the fourth, the rest zero.
    // "colorscheme" and "colorsch" give the same key, and an empty name gives 0.
    std::string ansi = cp1252::FromWide(name.str());
    std::uint64_t key = 0;
    for (size_t i = 0; i < ansi.size() && i < 8; ++i)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(ansi[i])) << (8 * i);
    return key;
}

int CXMLReader::ToNumber(const CString& text)
{
    const std::wstring& s = text.str();
    size_t i = 0;
    // Leading white space and one sign are skipped, and reading stops at the first character that
    // is no digit: " -12px" gives -12, and "-" gives 0.
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    long long v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i)
    {
        v = v * 10 + (s[i] - L'0');
        // Clamped at each digit so that v never outgrows long long, however long the text. The
        // limit is one above INT_MAX because -2147483648 is a valid int; without the minus sign,
        // the test after the loop brings 2147483648 down to INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

int CXMLReader::BStrToControlType(const CString& text)
{
    // Unlike colour and command tags, type names are compared whole and without regard to case.
    CString upper(text);
    upper.MakeUpper();
    for (const auto& t : kTypeNames)
        if (upper == t.name) return t.code;
    Fail(L"BStrToControlType", CString::Formatted(L"Invalid type parameter:  %s", text));
}

int CXMLReader::BStrToColorIndex(const CString& text)
{
    // Only the first 8 bytes count, and case does. The result is an index into a scheme's colours,
    // not a colour, so a record can be read before any scheme is known.
    std::uint64_t key = MakeNameKey(text);
    for (const auto& c : kColorTags)
        if (Key(c.tag) == key) return c.index;
    Fail(L"BStrToColorIndex", CString::Formatted(L"Invalid color tag:  %s", text));
}

unsigned int CXMLReader::BStrToMsgCode(const CString& text)
{
    std::uint64_t key = MakeNameKey(text);
    for (const auto& c : kCommandTags)
        if (Key(c.tag) == key) return c.code;
    Fail(L"BStrToMsgCode", CString::Formatted(L"Invalid command tag:  %s", text));
}

CString CXMLReader::GetAttribute(const Node& node, const wchar_t* name)
{
    // The message names ParseTree for every caller, including ParseColors.
    auto value = node.Attribute(name);
    if (!value)
        Fail(L"ParseTree", CString::Formatted(L"Required XML Attribute %s not found in node %s",
                                              name, node.Name()));
    return *value;
}

void CXMLReader::LoadXML(CString path)
{
    // The channel mask decides which views and records are kept; the overload below takes it
    // directly and needs no data manager.
    LoadXML(path, CDataManager::GetInstance()->GetAnalogChan());
}

void CXMLReader::LoadXML(CString path, int analogChan)
{
    auto text = platform::fs::ReadFile(path);
    if (!text) Fail(L"LoadXML", CString::Formatted(L"Failed to open file:  %s", path));
    LoadText(*text, analogChan, path);
}

void CXMLReader::LoadText(const std::string& text, int analogChan, const CString&)
{
    platform::xml::Document doc;
    if (doc.LoadText(text) != platform::xml::Document::LoadResult::Ok)
        Fail(L"LoadXML",
             CString::Formatted(L"IXMLDOMDocument load method failed!! Return code %d.", -1));
    // Must come before the walks: ParseColors and ParseTree recurse once per level, and this
    // bounds the stack they use.
    if (doc.Depth() > kMaxDepth)
        Fail(L"LoadXML", CString::Formatted(
                             L"Elements nested deeper than %d levels in XML document!", kMaxDepth));
    Node root = doc.DocumentElement();
    if (!root.IsElement())
        Fail(L"LoadXML",
             CString::Formatted(
                 L"IXMLDOMDocument get_documentElement method failed!! Return code %d.", -1));
    // Both sections are required, in either order, since views hold colour indexes and not
    // colours. A section that occurs twice is read twice and adds to the first. These two names
    // are compared in full, and other elements at this level are skipped.
    bool colors = false, screens = false;
    for (const Node& child : root.ChildNodes())
    {
        if (!child.IsElement()) continue;
        CString name = child.Name();
        if (name == L"colors")
        {
            ParseColors(child);
            colors = true;
        }
        else if (name == L"screens")
        {
            ParseTree(child, analogChan);
            screens = true;
        }
    }
    if (!colors) Fail(L"LoadXML", L"Failed to find <colors> in XML document! Return code 0.");
    if (!screens) Fail(L"LoadXML", L"Failed to find <screens> in XML document! Return code 0.");
}

void CXMLReader::ParseColors(const Node& node)
{
    // Stays 0 for text and other non-element nodes, which match no name.
    std::uint64_t key = 0;
    if (node.IsElement())
    {
        key = MakeNameKey(node.Name());
        // Any element named after a colour tag sets that entry, at whatever depth. The text is a
        // decimal COLORREF, with red in the low byte: 255 is pure red.
        for (const auto& c : kColorTags)
            if (Key(c.tag) == key) m_colors[c.index] = static_cast<COLORREF>(ToNumber(node.Text()));
        if (key == Key(L"colorsch")) m_schemeName = GetAttribute(node, L"name");
    }
    for (const Node& child : node.ChildNodes())
        ParseColors(child);
    // Added only after the children, which hold the scheme's colours. m_colors is not reset
    // between schemes, so a colour that a scheme leaves out keeps the value read before it, or 0
    // if there was none.
    if (node.IsElement() && key == Key(L"colorsch")) m_schemes.Add(m_colors, m_schemeName);
}

void CXMLReader::ParseTree(const Node& node, int analogChan)
{
    std::uint64_t key = 0;
    if (node.IsElement())
    {
        CString name = node.Name();
        key = MakeNameKey(name);
        // A record is kept when its mask shares a bit with the current channel: mask 6 is taken
        // for channel 2 (6 & 2 = 2) but not for channel 1, and mask 0 is never taken.
        auto taken = [&](const CString& mask) { return (ToNumber(mask) & analogChan) != 0; };
        auto needView = [&](const wchar_t* what)
        {
            if (!m_view)
                Fail(L"ParseTree", CString::Formatted(L"Unexpected name, %s in XML", what));
        };
        if (key == Key(L"view"))
        {
            // All attributes are read before the mask is tested, so a missing one fails the load
            // even in a view for another channel.
            int id = ToNumber(GetAttribute(node, L"id"));
            CString channels = GetAttribute(node, L"channels");
            int priority = ToNumber(GetAttribute(node, L"priority"));
            // Leaving here skips the whole subtree. No pointer has been set yet, so there is
            // nothing to close.
            if (!taken(channels)) return;
            m_views.push_back(std::make_unique<CXMLView>(id));
            // The view is owned by m_views; since each record is a separate heap object, this
            // pointer stays good while the vector grows. The same holds for the records below.
            m_view = m_views.back().get();
            // A default, which a backcolor leaf directly in the view replaces later in the walk.
            m_view->backColor = BStrToColorIndex(L"BACKGROUND");
            m_view->SetPriority(priority);
        }
        else if (key == Key(L"control") || key == Key(L"menu") || key == Key(L"popup") ||
                 key == Key(L"softkey"))
        {
            needView(name.GetString());
            int id = ToNumber(GetAttribute(node, L"id"));
            // Only soft keys need a keycode; for the other kinds the attribute isn't looked at.
            int keyCode = key == Key(L"softkey") ? ToNumber(GetAttribute(node, L"keycode")) : 0;
            if (!taken(GetAttribute(node, L"channels"))) return;
            if (key == Key(L"control"))
            {
                m_view->controls.push_back(std::make_unique<CXMLControl>(id));
                m_control = m_view->controls.back().get();
            }
            else if (key == Key(L"menu"))
            {
                m_view->menus.push_back(std::make_unique<CXMLMenu>(id));
                m_menu = m_view->menus.back().get();
            }
            else if (key == Key(L"popup"))
            {
                m_view->popups.push_back(std::make_unique<CXMLPopup>(id));
                m_popup = m_view->popups.back().get();
            }
            else
            {
                m_view->softKeys.push_back(std::make_unique<CXMLSoftKey>(id, keyCode));
                m_softKey = m_view->softKeys.back().get();
            }
        }
        else if (key == Key(L"keypress"))
        {
            needView(L"keypress");
            int keyCode = ToNumber(GetAttribute(node, L"keycode"));
            if (!taken(GetAttribute(node, L"channels"))) return;
            auto command = std::make_unique<CKeyCommand>();
            command->SetKeyCode(keyCode);
            command->SetEnabled(1);
            // Taken before the move, which leaves command null. The view owns the object from then
            // on, and the commands below it are added through this pointer.
            m_keyCommand = command.get();
            m_view->keyCommands.push_back(std::move(command));
        }
        else if (key == Key(L"command") || key == Key(L"keycomma"))
        {
            // "keycomma" is the 8-character form of longer names such as "keycommand". All three
            // attributes are required here, although state is passed on only to soft keys.
            int target = ToNumber(GetAttribute(node, L"target"));
            int param = ToNumber(GetAttribute(node, L"param"));
            int state = GetAttribute(node, L"state") == L"TRUE" ? 1 : 0;
            unsigned int code = BStrToMsgCode(node.Text());
            // An open soft key takes the command ahead of an open key press; with neither open the
            // load fails.
            if (m_softKey)
                m_softKey->AddCommand(code, target, param, state);
            else if (m_keyCommand)
                m_keyCommand->AddCommand(code, target, param);
            else
                Fail(L"ParseTree", L"Unexpected name, command in XML");
        }
        else if (FindLeaf(key))
            ApplyLeaf(key, name, node);
    }
    // Elements with a name that nothing above matches are ignored themselves, but their children
    // are still walked.
    for (const Node& child : node.ChildNodes())
        ParseTree(child, analogChan);
    // Reached only by elements that were not skipped. Clearing the pointer after the children
    // makes a later leaf outside the record fail as unexpected instead of changing a finished
    // record. There is one pointer per kind, so one record of each kind can be open at a time.
    if (!node.IsElement()) return;
    if (key == Key(L"control"))
        m_control = nullptr;
    else if (key == Key(L"menu"))
        m_menu = nullptr;
    else if (key == Key(L"view"))
        m_view = nullptr;
    else if (key == Key(L"popup"))
        m_popup = nullptr;
    else if (key == Key(L"softkey"))
        m_softKey = nullptr;
    else if (key == Key(L"keypress"))
        m_keyCommand = nullptr;
}

void CXMLReader::ApplyLeaf(std::uint64_t key, const CString& name, const Node& node)
{
    // Never null here: ParseTree calls this only after FindLeaf has found the key.
    const Leaf& leaf = *FindLeaf(key);
    auto current = [&](Kind k) -> bool
    {
        switch (k)
        {
        case kControl:
            return m_control != nullptr;
        case kMenu:
            return m_menu != nullptr;
        case kSoftKey:
            return m_softKey != nullptr;
        case kPopup:
            return m_popup != nullptr;
        case kView:
            return m_view != nullptr;
        }
        return false;
    };
    // Most leaves convert their text first; these three look for a control first.
    bool early = key == Key(L"penwidth") || key == Key(L"peakcolor") || key == Key(L"mincolor");
    // The order decides which error is reported. A type leaf with an unknown word outside any
    // record fails on the word; a peakcolor leaf with an unknown tag outside a control fails as an
    // unexpected name.
    LeafValue v;
    if (!early) v = Convert(leaf, node.Text());
    const Kind* target = nullptr;
    for (const Kind& k : leaf.kinds)
        if (current(k))
        {
            target = &k;
            break;
        }
    if (!target)
    {
        // Only name is optional: with neither a control nor a view open it is dropped without an
        // error.
        if (!leaf.required) return;
        Fail(L"ParseTree", CString::Formatted(L"Unexpected name \"%s\" in XML", name));
    }
    if (early) v = Convert(leaf, node.Text());
    switch (*target)
    {
    case kControl:
        // Checked before it is stored, so a value outside the screen never reaches a record. The
        // other kinds keep the same order.
        CheckPlacement(leaf, v.number, L"control", m_control->GetId());
        SetField<CXMLControl>(*m_control, kControlFields, leaf.field, v);
        break;
    case kSoftKey:
        CheckPlacement(leaf, v.number, L"softkey", m_softKey->GetId());
        // Filled through its CXMLControl base, so a soft key uses the control's slots.
        SetField<CXMLControl>(*m_softKey, kControlFields, leaf.field, v);
        break;
    case kMenu:
        CheckPlacement(leaf, v.number, L"menu", m_menu->GetId());
        SetField<CXMLMenu>(*m_menu, kMenuFields, leaf.field, v);
        break;
    case kPopup:
        CheckPlacement(leaf, v.number, L"popup", m_popup->GetId());
        SetField<CXMLPopup>(*m_popup, kPopupFields, leaf.field, v);
        break;
    case kView:
        // Only name and backcolor list the view among their kinds, so no other field gets here. A
        // leaf newly given kView needs a branch of its own, or its value is lost.
        if (leaf.field == Field::Name)
            m_view->SetName(v.text);
        else if (leaf.field == Field::Back)
            m_view->backColor = v.number;
        break;
    }
}
