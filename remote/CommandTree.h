#pragma once
// The keyword tree: folders ("PM", "PM:DS" ...) whose leaves are command objects.
// Nodes are created once and live for the whole process; a folder does not own
// its children (one command may sit in two places).
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

class CCommand;
class CFolderElement;

class CPathElement
{
public:
    CPathElement() = default;
    virtual ~CPathElement() = default;

    void SetParent(CPathElement* parent) { m_parent = parent; }
    CPathElement* GetParent() const { return m_parent; }
    void SetName(const CString& name) { m_name = name; }
    const CString& GetName() const { return m_name; }

    // What the node is, without a cast that searches the class tree: null when it is
    // not one.
    CFolderElement* AsFolder();
    CCommand* AsCommand();

protected:
    enum class EKind
    {
        Other,
        Folder,
        Command,
    };
    explicit CPathElement(EKind kind) : m_kind(kind) {}

private:
    CPathElement* m_parent = nullptr;
    CString m_name;
    EKind m_kind = EKind::Other;
};

// Orders names as exact text.
struct PathNameLess
{
    bool operator()(const CString& a, const CString& b) const { return a.str() < b.str(); }
};

class CFolderElement : public CPathElement
{
public:
    CFolderElement() : CPathElement(EKind::Folder) {}
    explicit CFolderElement(const CString& name) : CPathElement(EKind::Folder) { SetName(name); }
    ~CFolderElement() override = default;
    // The index holds views of the map's keys: a copy would point into the original.
    CFolderElement(const CFolderElement&) = delete;
    CFolderElement& operator=(const CFolderElement&) = delete;

    // Stores the child under its own name, replacing a node of that name; null is ignored.
    void AddChild(CPathElement* child);
    // The folder itself for an empty name, else the child of that name, else null.
    CPathElement* Find(std::wstring_view name) const;
    CPathElement* Find(const CString& name) const { return Find(std::wstring_view(name.str())); }
    // Walks a ':'-separated path of folders, creating missing ones; null when a
    // level names a command.
    CFolderElement* GetOrCreateFolder(const CString& path);

    const std::map<CString, CPathElement*, PathNameLess>& Children() const { return m_children; }

private:
    struct NameHash
    {
        size_t operator()(std::wstring_view name) const;
    };

    std::map<CString, CPathElement*, PathNameLess> m_children;
    // The same children by name for the lookup of a line's keywords; the views are the
    // map's own keys.
    std::unordered_map<std::wstring_view, CPathElement*, NameHash> m_index;
    std::vector<CPathElement*> m_replaced;
};

// Registers a command under a keyword path from the root ("PM:DS:COUNT", "*IDN").
// The command takes the leaf as its name. FALSE when a folder level names a command.
BOOL RegisterCommand(CFolderElement* root, const CString& path, CCommand* command);

// Looks a keyword up for one source: with ':' a path from the root, else the
// source's current folder, then the root. Updates the current folder as it walks.
// Returns bad when nothing matches.
CCommand* FindInTree(CFolderElement* root, CFolderElement*& current, std::wstring_view keyword,
                     CCommand* bad);
inline CCommand* FindInTree(CFolderElement* root, CFolderElement*& current, const CString& keyword,
                            CCommand* bad)
{
    return FindInTree(root, current, std::wstring_view(keyword.str()), bad);
}
