#pragma once
// A key command: the steps a key (or a soft key) runs, as the screen description gives them.
#include "datamap/QuorException.h"

#include <vector>

struct VCmdStruct
{
    int target = 0;        // control ID of a child, or a view number, by code
    int param = 0;         // the code's argument
    unsigned int code = 0; // 0x8001..0x801E
};

class CKeyCommand
{
public:
    CKeyCommand() = default;
    CKeyCommand(const CKeyCommand&) = default;
    CKeyCommand& operator=(const CKeyCommand&) = default;
    virtual ~CKeyCommand() = default;

    int GetKeyCode() const { return m_keyCode; }
    void SetKeyCode(int code) { m_keyCode = code; }
    void SetEnabled(int enabled) { m_enabled = enabled; }
    int IsEnabled() const { return m_enabled; }
    int GetCount() const { return static_cast<int>(m_steps.size()); }
    // A copy of step index; an index outside the list throws.
    VCmdStruct GetCommand(int index) const
    {
        if (index < 0 || index >= GetCount())
            throw CQuorException(L"CKeyCommand", L"GetCommand(int index)",
                                 CString::Formatted(L"index %d parameter out of range:", index));
        return m_steps[static_cast<size_t>(index)];
    }
    void AddCommand(unsigned int code, int target, int param) { m_steps.push_back({target, param, code}); }

private:
    int m_enabled = 1;
    int m_keyCode = -1;
    std::vector<VCmdStruct> m_steps;
};
