#pragma once
// A labelled box at the screen's edge bound to one function key, with a key-command list
// for each of its two states.
#include "ui/controls/ClrStatic.h"
#include "ui/shell/KeyCommand.h"

class CPMView;
class CXMLSoftKey;

class CSoftKey : public CClrStatic
{
public:
    explicit CSoftKey(int controlId);

    // Centred, with a border; label := text; fore and back scheme colours when in range.
    BOOL Create(LPCTSTR text, const RECT& rect, CWnd* parent, UINT id) override;

    void SetEditKey(BOOL b) { m_editKey = b; }
    BOOL IsEditKey() const { return m_editKey; }
    int GetKeyCode() const { return m_keyCode; }
    void SetKeyCode(int k);
    BOOL IsEnabled() const { return m_enabled; }
    // A disabled key shows " "; enabling shows the label again.
    void SetEnabled(BOOL b);
    int GetState() const { return m_state; }
    // Nothing when unchanged unless forced; else the background follows the state.
    void SetState(int state, BOOL force);
    void AddCommand(int target, int param, unsigned int code, int state);
    // The list of the current state.
    CKeyCommand* GetCommands() { return m_state ? &m_commands1 : &m_commands0; }
    // Stores the label; it shows while the key is enabled.
    void SetText(CString label);
    CString GetLabel() const { return m_label; }
    BOOL IsShownInGroup() const { return m_shownInGroup; }
    void SetShownInGroup(BOOL b) { m_shownInGroup = b; }
    int GetGroup() const { return m_group; }
    void SetGroup(int g) { m_group = g; }
    void SetHighlightColor(COLORREF c) { m_highlight = c; }
    COLORREF GetHighlightColor() const { return m_highlight; }

    void SetValue(BOOL bForce) override { (void)bForce; }
    void ApplyColorScheme(const CPMView& view) override;

private:
    COLORREF SchemeColor(int index, COLORREF fallback) const;

    BOOL m_editKey = FALSE;
    int m_state = 0;
    BOOL m_shownInGroup = FALSE;
    BOOL m_enabled = TRUE;
    int m_keyCode = -1;
    int m_group = 0;
    CKeyCommand m_commands1;
    CKeyCommand m_commands0;
    CString m_label = L" ";
    COLORREF m_highlight;
};

// The view factory's maker of every soft-key type: the class of the record's type, its
// commands, colours, window, font, label, group and options.
PMControl* MakeSoftKey(CPMView& view, const CXMLSoftKey& record);
