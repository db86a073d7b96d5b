#pragma once
// Settings shown as words: a word for each code of one key (the measurement mode, the
// statistics type). Each touches its window only when its text changes.
#include "ui/controls/text/ReadoutSupport.h"
#include "ui/controls/text/StatusFormat.h"

// A word for each code of one key; a code without a word keeps the text.
class CCodeLabel : public CStatusText
{
public:
    struct SCodes
    {
        const wchar_t* className;
        int selector; // -1 the control's channel, 2 the instrument
        const wchar_t* key;
        readout::IntFinder find;
        const wchar_t* const* words;
        int count;
        bool framed; // created centred with a border and a fixed font, else fitted
        const wchar_t* createText;
    };
    explicit CCodeLabel(const SCodes& codes)
        : CStatusText(codes.framed ? ELook::Boxed : ELook::Fitted), m_codes(codes)
    {
    }
    void SetValue(BOOL bForce) override;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    const SCodes& m_codes;
    readout::IntElement m_key;
    int m_lastCode = -1;
};

class CModeDisplay : public CCodeLabel
{
public:
    CModeDisplay();
};
class CStatsType : public CCodeLabel
{
public:
    CStatsType();
};
