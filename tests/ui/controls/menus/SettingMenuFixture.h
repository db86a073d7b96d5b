#pragma once
// A view loaded from a screen description with the program's own menus, on an executive
// without ports whose commands note every line the front panel (source 2) runs.
#include "ui/controls/edit/EditFixture.h"
#include "ui/keys/KeysFixture.h"

#include "remote/Command.h"
#include "remote/CommandExecutive.h"
#include "ui/controls/menus/StrSelMenu.h"

#include <string>
#include <vector>

namespace menutest
{
using namespace shelltest;

inline std::mutex g_linesLock;
inline std::vector<std::string> g_lines;

// Notes the front panel's lines, then runs the command it stands in for.
class NotingCommand : public CCommand
{
public:
    explicit NotingCommand(CCommand* inner) : m_inner(inner) {}
    void ExecuteCommand(CRawCommand* raw) override
    {
        if (raw->GetPort() == COMM_PORT_LOCAL)
        {
            CString line = raw->GetKeyword();
            if (!raw->GetParamText().IsEmpty()) line += L" " + raw->GetParamText();
            std::lock_guard<std::mutex> lk(g_linesLock);
            g_lines.push_back(line.ToUtf8());
        }
        m_inner->ExecuteCommand(raw);
    }

private:
    CCommand* m_inner;
};

inline void NoteEveryCommand(CFolderElement* folder)
{
    std::vector<std::pair<CString, CPathElement*>> children(folder->Children().begin(),
                                                            folder->Children().end());
    for (auto& [name, child] : children)
    {
        if (auto* sub = dynamic_cast<CFolderElement*>(child))
            NoteEveryCommand(sub);
        else if (auto* cmd = dynamic_cast<CCommand*>(child))
        {
            auto* noting = new NotingCommand(cmd);
            noting->SetName(name);
            folder->AddChild(noting);
        }
    }
}

class NotingExecutiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        CCommandExecutive::SetPortFactory([](int) -> CPortSink* { return nullptr; });
        NoteEveryCommand(CCommandExecutive::GetInstance()->GetRoot());
    }
};

inline std::vector<std::string> TakeLines()
{
    std::lock_guard<std::mutex> lk(g_linesLock);
    auto out = g_lines;
    g_lines.clear();
    return out;
}

using keystest::DM;

// A menu record of the given type name at the top left of the view.
inline std::string MenuRecord(const std::string& type, const std::string& title, int id = 30,
                              const std::string& extra = "")
{
    return "<menu id=\"" + std::to_string(id) + "\" channels=\"3\"><type>" + type +
           "</type><text>" + title + "</text><xpos>" + std::to_string(4 + (id - 30) * 106) +
           "</xpos><ypos>4</ypos><width>104</width><height>20</height><fontsize>14</fontsize>"
           "<forecolor>MENU_TEXT</forecolor><backcolor>MENU_BACK</backcolor>"
           "<hilightc>MENU_HIGHLIGHT</hilightc><highlightcolor>MENU_BACK</highlightcolor>"
           "<bordercolor>MENU_TITLE</bordercolor>" +
           extra + "</menu>";
}

// Keys by letter as the edit tests name them, and r the 'R' key, 1 to 9 the soft keys.
inline UINT KeyCode(char c)
{
    if (c == 'r') return 'R';
    if (c >= '1' && c <= '9') return VK_F1 + static_cast<UINT>(c - '1');
    return edittest::KeyOf(c);
}

inline std::vector<std::string> ItemTexts(const CStrSelMenu& m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.GetCount(); ++i)
        out.push_back(m.GetItemText(i).ToUtf8());
    return out;
}

class SettingMenuTest : public keystest::KeysTest
{
protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        CCommandExecutive::GetInstance()->SetChannel(COMM_PORT_LOCAL, 0);
        TakeLines();
    }
    // View 100 holding the given children, with views 102 and 7 beside it.
    CPMView* StartWith(const std::string& inside)
    {
        m_frame = Start(Doc(View(100, 75, "<backcolor>BACKGROUND</backcolor>" + inside) +
                            View(102, 75) + View(7, 80)));
        TakeLines();
        return m_frame ? m_frame->GetCurrentView() : nullptr;
    }
    template <class M> M* MenuOf(CPMView* v, size_t i = 0)
    {
        return i < v->Menus().size() ? dynamic_cast<M*>(v->Menus()[i]) : nullptr;
    }
    // Keys go to the window with the focus, as the front panel delivers them.
    void Keys(const std::string& keys)
    {
        for (char c : keys)
        {
            CWnd* to = CWnd::GetFocus();
            (to ? to : m_frame->GetCurrentView())->SendMessage(WM_KEYDOWN, KeyCode(c), 1);
            platform::gui::PumpMessages();
        }
    }
};
} // namespace menutest
