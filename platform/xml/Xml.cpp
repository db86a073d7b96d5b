/*
 * Loads XML through pugixml and presents the tree as Node handles with CString text. Load reads
 * the bytes and hands them to LoadText, which settles the encoding, parses, checks the top level
 * and only then marks the document as loaded. Node methods rebuild a pugixml handle from a stored
 * pointer, so nodes don't own anything: they are valid until their Document is loaded again or
 * destroyed. Text inside the tree is UTF-8 and is converted on the way out.
 */
#include "platform/xml/Xml.h"

#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace platform::xml
{
namespace
{
// Turns the opaque pointer in a Node back into a pugixml handle. A null pointer gives pugixml's
// empty node, whose type is node_null.
pugi::xml_node N(void* p)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p));
}

// Checks lead bytes and the number and form of continuation bytes. LoadText uses the answer to
// tell UTF-8 from Windows-1252.
bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();)
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The added 1 exempts plain ASCII, so this rejects just a multi-byte sequence cut off by
        // the end of the text.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= extra; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// Whether the XML declaration names a single-byte Western code page.
bool DeclaresWestern(const std::string& s)
{
    // The declaration has to be at the very start, so a byte order mark must be removed before
    // this call.
    if (s.rfind("<?xml", 0) != 0) return false;
    auto end = s.find("?>");
    // Without a closing "?>" the declaration is taken as empty, and no name is found in it.
    std::string decl = s.substr(0, end == std::string::npos ? 0 : end);
    std::transform(decl.begin(), decl.end(), decl.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return decl.find("windows-1252") != std::string::npos ||
           decl.find("iso-8859-1") != std::string::npos || decl.find("latin1") != std::string::npos;
}

bool IsText(pugi::xml_node n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// The text below n in document order. Walked with the tree's own links, not recursion,
// so no nesting depth can exhaust the stack.
void AppendText(pugi::xml_node n, std::string& out)
{
    if (IsText(n))
    {
        out += n.value();
        return;
    }
    pugi::xml_node c = n.first_child();
    while (c)
    {
        if (IsText(c))
            out += c.value();
        else if (c.type() == pugi::node_element && c.first_child())
        {
            c = c.first_child();
            continue;
        }
        // Climbs from a finished node to the nearest ancestor with a next sibling, but not above
        // n, so text after n is left out. For <a>x<b>y</b>z</a> the walk goes x, down to y, up to
        // b, on to z and up to a, giving "xyz".
        while (c && !c.next_sibling() && c != n)
            c = c.parent();
        if (!c || c == n) break;
        c = c.next_sibling();
    }
}

// The deepest nesting of elements below the document (its root element is 1).
int ElementDepth(const pugi::xml_document& doc)
{
    int depth = 0, deepest = 0;
    pugi::xml_node c = doc.first_child();
    while (c)
    {
        if (c.type() == pugi::node_element)
        {
            deepest = std::max(deepest, ++depth);
            if (c.first_child())
            {
                c = c.first_child();
                continue;
            }
            // An element without children is left at once; one with children is uncounted in the
            // climb below.
            --depth;
        }
        while (c && !c.next_sibling())
        {
            // From the root element this moves to the document node and then to an empty node,
            // which ends both loops. The document is no element, so depth returns to 0.
            c = c.parent();
            if (c.type() == pugi::node_element) --depth;
        }
        if (c) c = c.next_sibling();
    }
    return deepest;
}
} // namespace

NodeType Node::Type() const
{
    switch (N(m_node).type())
    {
    case pugi::node_element:
        return NodeType::Element;
    case pugi::node_pcdata:
        return NodeType::Text;
    case pugi::node_cdata:
        return NodeType::CData;
    case pugi::node_comment:
        return NodeType::Comment;
    case pugi::node_pi:
        return NodeType::ProcessingInstruction;
    case pugi::node_declaration:
        return NodeType::Declaration;
    case pugi::node_doctype:
        return NodeType::DocumentType;
    case pugi::node_document:
        return NodeType::Document;
    default:
        return NodeType::Null;
    }
}

CString Node::Name() const
{
    switch (Type())
    {
    case NodeType::Element:
    case NodeType::ProcessingInstruction:
    case NodeType::Declaration:
        return CString(N(m_node).name());
    case NodeType::Text:
        return CString(L"#text");
    case NodeType::CData:
        return CString(L"#cdata-section");
    case NodeType::Comment:
        return CString(L"#comment");
    case NodeType::Document:
        return CString(L"#document");
    default:
        return CString();
    }
}

// A comment or processing instruction gives its own content. For an element the text and CDATA of
// all its descendants is joined, while comments inside it are passed over.
CString Node::Text() const
{
    if (IsNull()) return CString();
    if (Type() == NodeType::Comment || Type() == NodeType::ProcessingInstruction)
        return CString(N(m_node).value());
    std::string out;
    AppendText(N(m_node), out);
    return CString(out.c_str());
}

// Children come in document order and include comments and processing instructions as well as
// elements and text.
std::vector<Node> Node::ChildNodes() const
{
    std::vector<Node> out;
    if (IsNull()) return out;
    for (pugi::xml_node c = N(m_node).first_child(); c; c = c.next_sibling())
        out.push_back(Node(c.internal_object()));
    return out;
}

int Node::ChildCount() const
{
    int n = 0;
    if (IsNull()) return 0;
    for (pugi::xml_node c = N(m_node).first_child(); c; c = c.next_sibling())
        ++n;
    return n;
}

Node Node::Parent() const
{
    if (IsNull()) return Node();
    pugi::xml_node p = N(m_node).parent();
    return p ? Node(p.internal_object()) : Node();
}

// Names are compared exactly, with case, as UTF-8. No value means that the attribute is absent,
// which differs from one that is present but empty; of duplicates the first counts.
std::optional<CString> Node::Attribute(const CString& name) const
{
    if (!IsElement()) return std::nullopt;
    std::string key = name.ToUtf8();
    for (pugi::xml_attribute a = N(m_node).first_attribute(); a; a = a.next_attribute())
        if (key == a.name()) return CString(a.value());
    return std::nullopt;
}

std::vector<std::pair<CString, CString>> Node::Attributes() const
{
    std::vector<std::pair<CString, CString>> out;
    if (!IsElement()) return out;
    for (pugi::xml_attribute a = N(m_node).first_attribute(); a; a = a.next_attribute())
        out.emplace_back(CString(a.name()), CString(a.value()));
    return out;
}

struct Document::Impl
{
    pugi::xml_document doc;
    // Set only once all checks in LoadText have passed; until then DocumentElement gives a null
    // node, even if part of a tree was parsed.
    bool loaded = false;
};

Document::Document() : m_impl(std::make_unique<Impl>()) {}
// Stays below Impl's definition, because destroying a unique_ptr needs the complete type.
Document::~Document() = default;

Document::LoadResult Document::Load(const wchar_t* path)
{
    // Cleared before the file is opened, so a failed load doesn't leave the former document in
    // place.
    m_impl->doc.reset();
    m_impl->loaded = false;
    m_error = CString();
    m_errorOffset = -1;
    if (!path || !*path)
    {
        m_error = L"no file name";
        return LoadResult::OpenFailed;
    }
    std::optional<std::string> bytes;
    // A leading backslash sends the path to platform::fs; any other name is opened directly with
    // the standard library.
    if (path[0] == L'\\')
        bytes = platform::fs::ReadFile(path);
    else
    {
        std::ifstream f(std::filesystem::path(WideToUtf8(path)), std::ios::binary);
        if (f) bytes.emplace((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    if (!bytes)
    {
        m_error = CString(L"cannot open ") + path;
        return LoadResult::OpenFailed;
    }
    return LoadText(*bytes);
}

Document::LoadResult Document::LoadText(const std::string& raw)
{
    m_impl->doc.reset();
    m_impl->loaded = false;
    m_error = CString();
    m_errorOffset = -1;
    m_depth = 0;
    std::string bytes = raw;
    pugi::xml_encoding enc = pugi::encoding_auto;
    // A UTF-16 byte order mark, in either byte order. Such input is passed on unchanged and
    // pugixml detects the encoding itself.
    bool bom16 = bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                        static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                                       (static_cast<unsigned char>(bytes[0]) == 0xFE &&
                                        static_cast<unsigned char>(bytes[1]) == 0xFF));
    if (!bom16)
    {
        std::string body = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
        // A declared Western code page wins even if the bytes would also pass as UTF-8; undeclared
        // text that isn't valid UTF-8 is read as Windows-1252 too. A lone byte E9 thus becomes C3
        // A9.
        if (DeclaresWestern(body) || !ValidUtf8(body))
            bytes = WideToUtf8(cp1252::ToWide(body));
        else
            bytes = body;
        // Stated outright, since with automatic detection pugixml could follow a Latin-1
        // declaration and decode the converted text a second time.
        enc = pugi::encoding_utf8;
    }
    pugi::xml_parse_result r = m_impl->doc.load_buffer(
        bytes.data(), bytes.size(),
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi, enc);
    if (!r)
    {
        m_error = CString(r.description());
        // Counts within the text given to the parser, so it can differ from the position in the
        // raw bytes after a conversion or a removed mark.
        m_errorOffset = static_cast<long>(r.offset);
        return LoadResult::ParseFailed;
    }
    // Exactly one root element and no text beside it, as a well-formed document has.
    int roots = 0;
    for (pugi::xml_node c = m_impl->doc.first_child(); c; c = c.next_sibling())
    {
        if (c.type() == pugi::node_element)
            ++roots;
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
        {
            m_error = L"text outside the root element";
            return LoadResult::ParseFailed;
        }
    }
    // A successful parse doesn't rule out several top-level elements, hence the count. The error
    // offset stays -1 here, as there is no single place to point at.
    if (roots != 1)
    {
        m_error = roots ? L"more than one root element" : L"no root element";
        m_impl->doc.reset();
        return LoadResult::ParseFailed;
    }
    m_impl->loaded = true;
    m_depth = ElementDepth(m_impl->doc);
    return LoadResult::Ok;
}

Node Document::DocumentElement() const
{
    if (!m_impl->loaded) return Node();
    pugi::xml_node e = m_impl->doc.document_element();
    return e ? Node(e.internal_object()) : Node();
}
} // namespace platform::xml
