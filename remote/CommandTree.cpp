/*
 * Stores commands under ':'-separated keyword paths and finds them again for a line's keywords.
 * Registration creates the folders on the way and puts the command in the last one. AddChild
 * updates the ordered map and the hash index together, and lookup reads only the index, so the two
 * must stay in step. A lookup also moves the caller's current folder, which lets a later keyword
 * leave out its path.
 */
#include "remote/CommandTree.h"

#include "remote/Command.h"
#include "remote/LineText.h"

CFolderElement* CPathElement::AsFolder()
{
    return m_kind == EKind::Folder ? static_cast<CFolderElement*>(this) : nullptr;
}

CCommand* CPathElement::AsCommand()
{
    return m_kind == EKind::Command ? static_cast<CCommand*>(this) : nullptr;
}

void CFolderElement::AddChild(CPathElement* child)
{
    if (!child) return;
    // For a name already present the old key stays and only the pointer changes, so the index's
    // view of that key remains valid.
    auto entry = m_children.try_emplace(child->GetName(), nullptr).first;
    CPathElement*& slot = entry->second;
    // A replaced element stays alive: another keyword form may still name it.
    if (slot && slot != child) m_replaced.push_back(slot);
    slot = child;
    m_index[std::wstring_view(entry->first.str())] = child;
}

size_t CFolderElement::NameHash::operator()(std::wstring_view name) const
{
    // Keywords are a few letters: FNV-1a over the characters.
    size_t h = 14695981039346656037ull;
    for (wchar_t c : name)
        h = (h ^ static_cast<size_t>(c)) * 1099511628211ull;
    return h;
}

CPathElement* CFolderElement::Find(std::wstring_view name) const
{
    if (name.empty()) return const_cast<CFolderElement*>(this);
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second;
}

CFolderElement* CFolderElement::GetOrCreateFolder(const CString& path)
{
    if (path.IsEmpty()) return this;
    const int colon = path.Find(L':');
    const CString head = colon < 0 ? path : path.Left(colon);
    CFolderElement* folder = nullptr;
    if (CPathElement* node = Find(head))
    {
        folder = node->AsFolder();
        if (!folder) return nullptr;
        if (folder == this) // empty level ("::") stays here
            return colon < 0 ? this : GetOrCreateFolder(path.Mid(colon + 1));
    }
    else
    {
        folder = new CFolderElement(head);
    }
    // For a folder that was already there this changes nothing, since AddChild finds the same
    // pointer in the slot.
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
    // A command registered under several paths keeps the last leaf as its name; the folders still
    // find it by each key.
    command->SetName(leaf);
    folder->AddChild(command);
    return TRUE;
}

CCommand* FindInTree(CFolderElement* root, CFolderElement*& current, std::wstring_view keyword,
                     CCommand* bad)
{
    std::wstring_view k = keyword;
    CFolderElement* folder = current;
    if (FindInLine(k, L':') != std::wstring_view::npos)
    {
        folder = root;
        size_t colon;
        // "PM:DS:COUNT" steps from the root to PM, then DS, and leaves "COUNT" as the leaf. A
        // leading ':' gives an empty level, for which Find returns the root itself.
        while ((colon = FindInLine(k, L':')) != std::wstring_view::npos)
        {
            CPathElement* node = folder->Find(k.substr(0, colon));
            CFolderElement* next = node ? node->AsFolder() : nullptr;
            if (!next) return bad; // missing level or a command: nothing changes
            folder = next;
            k.remove_prefix(colon + 1);
        }
    }
    // The folder is kept even when the leaf turns out to name no command.
    current = folder;
    // "PM:" ends here: the current folder is now PM, but no command was named.
    if (k.empty()) return bad;
    if (CPathElement* node = folder->Find(k))
        if (CCommand* cmd = node->AsCommand()) return cmd;
    // Lets a root command such as "*IDN" be reached from inside another folder.
    if (CPathElement* node = root->Find(k))
        if (CCommand* cmd = node->AsCommand()) return cmd;
    return bad;
}
