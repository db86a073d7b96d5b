/*
 * Adds to the shell fixture what key tests need: XML builders for soft keys, key presses and their
 * commands, and helpers that send a key or run a command directly. StartWith wraps the given XML
 * in the first of three views and returns the shown one. Effects are then read from the data
 * manager singleton, which SetUp resets because its values survive from test to test.
 */
#pragma once
// Shared by the key tests: a view started from a screen description with real soft keys.
#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"
#include "remote/CommandExecutive.h"
#include "ui/controls/SoftKey.h"
#include "ui/frame/ShellFixture.h"

#include <cfloat>
#include <cmath>

namespace keystest
{
using namespace shelltest;

// The program's board, without ports for the command executive.
inline board::Board& TheBoard()
{
    static board::Board theBoard;
    return theBoard;
}
class KeysEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Set before the board is attached; the null result leaves the executive without a port.
        CCommandExecutive::SetPortFactory([](int) -> CPortSink* { return nullptr; });
        platform::clock::SetSimulated(true);
        TheBoard().Attach();
        CFPGAInterface::GetInstance();
    }
};

// With state1 true the command goes into the list a soft key runs in state 1; otherwise it belongs
// to state 0.
inline std::string Cmd(const std::string& tag, int target, int param, bool state1 = false)
{
    return "<command target=\"" + std::to_string(target) + "\" param=\"" + std::to_string(param) +
           "\" state=\"" + (state1 ? "TRUE" : "FALSE") + "\">" + tag + "</command>";
}
inline std::string SoftKey(int id, int keyCode, const std::string& text, const std::string& inside,
                           int group = 0, int options = 0, const std::string& type = "LABEL")
{
    return "<softkey id=\"" + std::to_string(id) + "\" keycode=\"" + std::to_string(keyCode) +
           "\" channels=\"3\"><type>" + type + "</type><text>" + text + "</text><group>" +
           std::to_string(group) + "</group><options>" + std::to_string(options) +
           "</options><backcolor>BACKGROUND</backcolor><hilightc>HIGHLIGHT</hilightc>" + inside +
           "</softkey>";
}
inline std::string KeyPress(int keyCode, const std::string& commands)
{
    return "<keypress keycode=\"" + std::to_string(keyCode) + "\" channels=\"3\">" + commands +
           "</keypress>";
}

inline CDataManager* DM()
{
    return CDataManager::GetInstance();
}
inline int MathDisp()
{
    return DM()->LookupAs<int>(2, L"MATHDISP")->GetValue();
}

class KeysTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The leading colons pick the program's maker over the one of the same name in shelltest;
        // without them Key would find no CSoftKey.
        view_factory::OverrideSoftKeyMaker(0, &::MakeSoftKey); // the fixture restores its own
        CDataManager* dm = DM();
        dm->SetPwrMgmtState(PWR_MGMT_ON);
        dm->SetCurrentChannel(0);
        dm->SetMathDisp(0);
        dm->SetMeasPriority(75);
    }
    CPMView* StartWith(const std::string& inside)
    {
        // View 100 matches the number set in ShellTest::SetUp. Views 7 and 8 are there as targets
        // for switching.
        m_frame = Start(Doc(View(100, 75, "<backcolor>BACKGROUND</backcolor>" + inside) +
                            View(7, 80) + View(8, 90)));
        return m_frame ? m_frame->GetCurrentView() : nullptr;
    }
    static CSoftKey* Key(CPMView* v, int id) { return dynamic_cast<CSoftKey*>(v->GetDlgItem(id)); }
    static void Press(CPMView* v, UINT vk)
    {
        v->OnKeyDown(vk, 1, 0);
        // Handles what the key posted, so its effects can be checked on return.
        platform::gui::PumpMessages();
    }
    static BOOL Run(CPMView* v, unsigned int code, int target, int param)
    {
        // The list lives only for this call, so the command runs without any key being bound to
        // it.
        CKeyCommand list;
        list.AddCommand(code, target, param);
        return v->ExecuteKeyCommand(&list);
    }
    CMainFrame* m_frame = nullptr;
};
} // namespace keystest
