#pragma once
// The document object model the screen-description loader walks, over pugixml.
//
// Whitespace-only text between elements is dropped at load (as the device's parser did
// by default). Text() is the text of a node and all its descendants, concatenated and
// not trimmed, so "LABEL " keeps its blank; it walks any depth without recursion. Files in UTF-8
// (with or without a byte order mark) or UTF-16 with a byte order mark load as they are; a file
// that declares Windows-1252 or ISO-8859-1, or that is not valid UTF-8, is read as Windows-1252.
#include "platform/text/CString.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::xml
{
enum class NodeType
{
    Null,
    Element,
    Text,
    CData,
    Comment,
    ProcessingInstruction,
    Declaration,
    DocumentType,
    Document,
};

class Document;

// A node of a loaded document; valid while its document lives. A default node is null.
class Node
{
public:
    Node() = default;
    bool IsNull() const { return m_node == nullptr; }
    explicit operator bool() const { return !IsNull(); }
    NodeType Type() const;
    bool IsElement() const { return Type() == NodeType::Element; }
    // The element's tag; "#text", "#cdata-section", "#comment" for the others.
    CString Name() const;
    // Text content of the node and its subtree (a text node: its own text).
    CString Text() const;
    // Child nodes in document order.
    std::vector<Node> ChildNodes() const;
    int ChildCount() const;
    bool HasChildNodes() const { return ChildCount() > 0; }
    Node Parent() const;
    // An attribute by name (exact, case-sensitive); nullopt when absent.
    std::optional<CString> Attribute(const CString& name) const;
    std::vector<std::pair<CString, CString>> Attributes() const;

private:
    friend class Document;
    explicit Node(void* n) : m_node(n) {}
    void* m_node = nullptr; // pugi::xml_node_struct*
};

class Document
{
public:
    enum class LoadResult
    {
        Ok,
        OpenFailed,  // the file does not exist or cannot be read
        ParseFailed, // not a well-formed document
    };

    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A device path ("\Flash\XMLFile1.xml", through the data folder) or a host path.
    LoadResult Load(const wchar_t* path);
    LoadResult LoadText(const std::string& bytes);
    // The root element (null before a successful load).
    Node DocumentElement() const;
    // What the parser said about the last failed load, and where (byte offset).
    CString ErrorText() const { return m_error; }
    long ErrorOffset() const { return m_errorOffset; }
    // How deeply elements nest in the loaded document (the root element alone is 1).
    int Depth() const { return m_depth; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    CString m_error;
    long m_errorOffset = -1;
    int m_depth = 0;
};
} // namespace platform::xml
