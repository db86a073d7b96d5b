#pragma once
// The base of the setting commands: the usual checks of a set form with one number.
#include "remote/Command.h"
#include "remote/ErrorReply.h"

class CSettingCommand : public CCommand
{
protected:
    // Count 1 (126), then the digit test (106); value is the parameter.
    static BOOL CheckedInt(CRawCommand* raw, long& value)
    {
        if (!CheckParamCount(raw, 1) || !CheckParamInt(raw, 0)) return FALSE;
        value = raw->GetParamInt(0);
        return TRUE;
    }
    // Count 1 (126), then the number test (106).
    static BOOL CheckedFloat(CRawCommand* raw, float& value)
    {
        if (!CheckParamCount(raw, 1) || !CheckParamFloat(raw, 0)) return FALSE;
        value = raw->GetParamFloat(0);
        return TRUE;
    }
};

#define ZE_DECLARE_COMMAND(Name)                                                                   \
    class Name : public CSettingCommand                                                            \
    {                                                                                              \
    public:                                                                                        \
        void ExecuteCommand(CRawCommand* raw) override;                                            \
    };
