#pragma once
// The information screen: the program's version, the instrument's serial number and
// calibration date, and the model, serial number and calibration date of the head on
// each channel.
#include "ui/controls/text/StatusFormat.h"

// "1.3.4.0  Apr. 27, 2020": the version and build date, set once at creation.
class CFwrVerDisplay : public CClrStatic
{
public:
    int OnCreate(LPCREATESTRUCT cs) override;
    // The version text of a build date ("Apr 27 2020").
    static CString VersionText(const CString& buildDate);
};

// The instrument's serial number, read until it is known.
class CInstrSNDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    CString m_serial;
};

// The calibration date of channel A's analog board, looked at on forced refreshes.
class CInstrCalDateDisplay : public CStatusText
{
public:
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;
};

// One text of the detector record of a fixed channel, or "No Detector Present".
class CHeadRecordDisplay : public CStatusText
{
public:
    enum class EField
    {
        Model,
        SerNumber,
        CalDate
    };
    CHeadRecordDisplay(int channel, EField field) : m_headChannel(channel), m_field(field) {}
    void SetValue(BOOL bForce) override;
    using CStatusText::SetValue;

private:
    int m_headChannel;
    EField m_field;
};

class CDetAMdlDisplay : public CHeadRecordDisplay
{
public:
    CDetAMdlDisplay() : CHeadRecordDisplay(0, EField::Model) {}
};
class CDetASNDisplay : public CHeadRecordDisplay
{
public:
    CDetASNDisplay() : CHeadRecordDisplay(0, EField::SerNumber) {}
};
class CDetACalDateDisplay : public CHeadRecordDisplay
{
public:
    CDetACalDateDisplay() : CHeadRecordDisplay(0, EField::CalDate) {}
};
class CDetBMdlDisplay : public CHeadRecordDisplay
{
public:
    CDetBMdlDisplay() : CHeadRecordDisplay(1, EField::Model) {}
};
class CDetBSNDisplay : public CHeadRecordDisplay
{
public:
    CDetBSNDisplay() : CHeadRecordDisplay(1, EField::SerNumber) {}
};
class CDetBCalDateDisplay : public CHeadRecordDisplay
{
public:
    CDetBCalDateDisplay() : CHeadRecordDisplay(1, EField::CalDate) {}
};
