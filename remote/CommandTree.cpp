/*
 * Builds the keyword tree and resolves typed keywords in it. RegisterCommand makes the folders of
 * a path, then hangs the command under the last one; FindInTree walks the same maps for a source
 * and moves that source's current folder. Both rely on Find returning the folder itself for an
 * empty name, which makes a leading or doubled ':' harmless.
 */
#include "remote/CommandTree.h"

#include "remote/Command.h"

void CFolderElement::AddChild(CPathElement* child)
{
    if (!child) return;
    CPathElement*& slot = m_children[child->GetName()];
    // A replaced element stays alive: another keyword form may still name it.
    if (slot && slot != child) m_replaced.push_back(slot);
    slot = child;
}

CPathElement* CFolderElement::Find(const CString& name) const
{
    if (name.IsEmpty()) return const_cast<CFolderElement*>(this);
    auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : it->second;
}

CFolderElement* CFolderElement::GetOrCreateFolder(const CString& path)
{
    if (path.IsEmpty()) return this;
    const int colon = path.Find(L':');
    const CString head = colon < 0 ? path : path.Left(colon);
    CFolderElement* folder = nullptr;
    if (CPathElement* node = Find(head))
    {
        folder = dynamic_cast<CFolderElement*>(node);
        if (!folder) return nullptr;
        if (folder == this) // empty level ("::") stays here
            return colon < 0 ? this : GetOrCreateFolder(path.Mid(colon + 1));
    }
    else
    {
        folder = new CFolderElement(head);
    }
    // For a folder that already exists this repeats its present links; AddChild sees the same
    // pointer and sets nothing aside.
    folder->SetParent(this);
    AddChild(folder);
    return colon < 0 ? folder : folder->GetOrCreateFolder(path.Mid(colon + 1));
}

BOOL RegisterCommand(CFolderElement* root, const CString& path, CCommand* command)
{
    CFolderElement* folder = root;
    CString leaf = path;
    const int colon = path.ReverseFind(L':');
    if (colon >= 0)
    {
        folder = root->GetOrCreateFolder(path.Left(colon));
        leaf = path.Mid(colon + 1);
    }
    if (!folder || !command) return FALSE;
    // The name must be set first, because AddChild uses it as the map key. A command registered as
    // ADDR and then ADDRESS stays reachable by both but reports the later name.
    command->SetName(leaf);
    folder->AddChild(command);
    return TRUE;
}

CCommand* FindInTree(CFolderElement* root, CFolderElement*& current, const CString& keyword,
                     CCommand* bad)
{
    CString k = keyword;
    CFolderElement* folder = current;
    if (k.Find(L':') >= 0)
    {
        folder = root;
        int colon;
        while ((colon = k.Find(L':')) >= 0)
        {
            // "PM:DS:COUNT" steps through PM and DS and leaves COUNT as the leaf.
            auto* next = dynamic_cast<CFolderElement*>(folder->Find(k.Left(colon)));
            if (!next) return bad; // missing level or a command: nothing changes
            folder = next;
            k = k.Mid(colon + 1);
        }
    }
    // The folder is kept even when the leaf turns out to name no command.
    current = folder;
    if (k.IsEmpty()) return bad;
    if (auto* cmd = dynamic_cast<CCommand*>(folder->Find(k))) return cmd;
    // After "PM:DS:COUNT" a bare "*IDN" is not in PM:DS and is found here.
    if (auto* cmd = dynamic_cast<CCommand*>(root->Find(k))) return cmd;
    return bad;
}
