/*
 * Plain data filled by CXMLReader while it walks the document. A view owns its records through
 * unique pointers, so their addresses hold while the lists grow, which the reader relies on for
 * its pointers to open records. The initial values stand for whatever the description leaves out.
 * Colour members are indexes into a SchemeTable, not colours; the tables themselves are kept apart
 * in CColorSchemes.
 */
#pragma once
// Records of the screen description, as the loader builds them and the view factory reads them.
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"
#include "ui/shell/KeyCommand.h"

#include <array>
#include <memory>
#include <vector>

// Also sizes the reader's colour array, which CColorSchemes::Add copies in full.
constexpr int kSchemeColors = 17;
using SchemeTable = std::array<COLORREF, kSchemeColors>;

class CXMLControl
{
public:
    explicit CXMLControl(int id) : m_id(id) {}
    virtual ~CXMLControl() = default;

    int x = 0, y = 0, width = 0, height = 0;
    CString name = L" ";
    CString text = L" ";
    int fontSize = 0;
    CString element = L"NONE";
    int type = 0;
    int border = 0;
    int alignment = 0;
    int channel = 2;
    int options = 0;
    int group = 0;
    int penWidth = 1;
    // -1 is no valid index and marks a colour the description did not set.
    int foreColor = -1, backColor = -1, hilightColor = -1, highlightColor = -1,
        disabledColor = -1, borderColor = -1;
    int tabOrder = -1;

    int GetId() const { return m_id; }

private:
    int m_id;
};

class CXMLSoftKey : public CXMLControl
{
public:
    CXMLSoftKey(int id, int keyCode) : CXMLControl(id), m_keyCode(keyCode)
    {
        // Replaces the base defaults with a border and centred text, the values that TRUE and
        // CENTER convert to. Border and align leaves can still change them.
        border = 1;
        alignment = 2;
    }
    // Steps for state 1 when state is not 0, else for state 0.
    void AddCommand(unsigned int code, int target, int param, int state)
    {
        (state ? m_state1 : m_state0).push_back({target, param, code});
    }
    int GetKeyCode() const { return m_keyCode; }
    // Any state but 0 selects the state 1 list, as in AddCommand. The reference is valid only as
    // long as this record.
    const std::vector<VCmdStruct>& Steps(int state) const { return state ? m_state1 : m_state0; }

private:
    int m_keyCode;
    std::vector<VCmdStruct> m_state1, m_state0;
};

// Not derived from CXMLControl, but the shared members must keep the same names, because the
// reader sets them through templates. The same goes for CXMLPopup.
class CXMLMenu
{
public:
    explicit CXMLMenu(int id) : m_id(id) {}
    int options = 0;
    CString title;
    std::vector<CString> items;
    int x = 0, y = 0, width = 100, height = 100;
    // Three of these start at index 0 instead of -1, so leaving them out looks the same as
    // choosing index 0.
    int foreColor = -1, backColor = -1, hilightColor = 0, highlightColor = 0, disabledColor = 0,
        borderColor = -1;
    int fontSize = 16;
    int type = 0;
    CString element = L"NONE";
    int channel = 2;

    int GetId() const { return m_id; }

private:
    int m_id;
};

class CXMLPopup
{
public:
    explicit CXMLPopup(int id) : m_id(id) {}
    int type = 0;
    CString name;
    CString text;
    std::vector<CString> items;
    int fontSize = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int foreColor = 0, backColor = 0, hilightColor = 0, highlightColor = 0, disabledColor = 0,
        borderColor = 0;
    int tabOrder = -1;
    CString element = L"NONE";
    int channel = 2;

    int GetId() const { return m_id; }

private:
    int m_id;
};

class CXMLView
{
public:
    explicit CXMLView(int id) : m_id(id) {}

    int GetId() const { return m_id; }
    CString GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    int GetPriority() const { return m_priority; }
    // Only 1..254 is kept.
    void SetPriority(int p)
    {
        // Values such as 0 or 255 leave the earlier priority, 254 at first.
        if (p >= 1 && p <= 254) m_priority = p;
    }

    std::vector<std::unique_ptr<CXMLControl>> controls; // soft keys are in softKeys
    std::vector<std::unique_ptr<CXMLMenu>> menus;
    std::vector<std::unique_ptr<CKeyCommand>> keyCommands;
    std::vector<std::unique_ptr<CXMLSoftKey>> softKeys;
    std::vector<std::unique_ptr<CXMLPopup>> popups;
    int backColor = 5;

private:
    int m_id;
    CString m_name;
    int m_priority = 254;
};

// Complete colour schemes in document order. The tables outlive the loader: the main frame
// keeps them for the life of the process.
class CColorSchemes
{
public:
    void Add(const COLORREF* colors, const CString& name);
    // Called alone it adds a name without a table, and later names no longer match their tables by
    // index.
    void AddName(const CString& name) { m_names.push_back(name); }
    int GetCount() const { return static_cast<int>(m_tables.size()); }
    const std::vector<std::shared_ptr<SchemeTable>>& Tables() const { return m_tables; }
    const std::vector<CString>& Names() const { return m_names; }

private:
    std::vector<std::shared_ptr<SchemeTable>> m_tables;
    std::vector<CString> m_names;
};
