#pragma once
// The keyword tree: folders ("PM", "PM:DS" ...) whose leaves are command objects.
// Nodes are created once and live for the whole process; a folder does not own
// its children (one command may sit in two places).
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

#include <map>
#include <vector>

class CCommand;

class CPathElement
{
public:
    CPathElement() = default;
    virtual ~CPathElement() = default;

    void SetParent(CPathElement* parent) { m_parent = parent; }
    CPathElement* GetParent() const { return m_parent; }
    void SetName(const CString& name) { m_name = name; }
    CString GetName() const { return m_name; }

private:
    CPathElement* m_parent = nullptr;
    CString m_name;
};

class CFolderElement : public CPathElement
{
public:
    CFolderElement() = default;
    explicit CFolderElement(const CString& name) { SetName(name); }
    ~CFolderElement() override = default;

    // Stores the child under its own name, replacing a node of that name; null is ignored.
    void AddChild(CPathElement* child);
    // The folder itself for an empty name, else the child of that name, else null.
    CPathElement* Find(const CString& name) const;
    // Walks a ':'-separated path of folders, creating missing ones; null when a
    // level names a command.
    CFolderElement* GetOrCreateFolder(const CString& path);

    const std::map<CString, CPathElement*>& Children() const { return m_children; }

private:
    std::map<CString, CPathElement*> m_children;
    std::vector<CPathElement*> m_replaced;
};

// Registers a command under a keyword path from the root ("PM:DS:COUNT", "*IDN").
// The command takes the leaf as its name. FALSE when a folder level names a command.
BOOL RegisterCommand(CFolderElement* root, const CString& path, CCommand* command);

// Looks a keyword up for one source: with ':' a path from the root, else the
// source's current folder, then the root. Updates the current folder as it walks.
// Returns bad when nothing matches.
CCommand* FindInTree(CFolderElement* root, CFolderElement*& current, const CString& keyword,
                     CCommand* bad);
