#pragma once
// The calibration record of one analog board: identity, offset trim codes, gain and
// offset per range of the voltage and current amplifiers, and the pulse calibration
// gain. Loaded from the board's EEPROM text (I2C 0x51) or from the channel's section
// of the settings file.
#include "platform/kernel/Relaxed.h"
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

#include <mutex>
#include <string>

namespace platform::fs
{
class File;
}

class CAmplifierData
{
public:
    static constexpr int kRanges = 8;
    static constexpr int kEepromTextSize = 1024;
    // The longest text that reads back whole: the last byte read is forced to 0.
    static constexpr std::size_t kEepromTextMax = kEepromTextSize - 1;
    static constexpr int kBufferSize = 0x4000;

    // The channel's record, made on the first call with these arguments and kept for
    // the process; nullptr for a channel other than 0 or 1.
    static CAmplifierData* GetInstance(BYTE channel, BOOL bReadEEPROM);

    CAmplifierData(BYTE channel, BOOL bReadEEPROM);
    virtual ~CAmplifierData() = default;
    CAmplifierData(const CAmplifierData&) = delete;
    CAmplifierData& operator=(const CAmplifierData&) = delete;

    BYTE GetChannel() const { return m_channel; }

    // Identity texts. A text with ':' or ';' would break the EEPROM text's sections
    // and items, and one with a control character the lines of the settings file, so
    // the setters refuse it (FALSE, value unchanged). So they do a text that would make
    // the EEPROM text longer than it is read back, whatever the numbers hold.
    BOOL SetPartNumber(const CString& s);
    BOOL SetRevNumber(const CString& s);
    BOOL SetSerNumber(const CString& s);
    BOOL SetCalDate(const CString& s);
    CString GetPartNumber() const;
    CString GetRevNumber() const;
    CString GetSerNumber() const;
    CString GetCalDate() const;

    // group 0: current amplifier, 1: voltage amplifier. Indexes are not checked.
    void SetInputOffset(int group, int index, BYTE value) { m_inputOffset[group][index] = value; }
    BYTE GetInputOffset(int group, int index) const { return m_inputOffset[group][index]; }
    void SetOutputOffset(int index, BYTE value) { m_outputOffset[index] = value; }
    BYTE GetOutputOffset(int index) const { return m_outputOffset[index]; }

    // Decimal floating-point texts. The measurement thread reads the numbers while
    // commands and restores write them: each is one whole value, and a range's gain and
    // offset, set together with SetVoltAmp or SetCurrAmp, are read together with GetAmp.
    void SetVoltAmpGain(const CString& text, int range);
    void SetVoltAmpOffset(const CString& text, int range);
    void SetCurrAmpGain(const CString& text, int range);
    void SetCurrAmpOffset(const CString& text, int range);
    void SetPlsCalGain(const CString& text);
    double GetVoltAmpGain(int range) const { return m_voltGain[range]; }
    double GetVoltAmpOffset(int range) const { return m_voltOffset[range]; }
    double GetCurrAmpGain(int range) const { return m_currGain[range]; }
    double GetCurrAmpOffset(int range) const { return m_currOffset[range]; }
    double GetPlsCalGain() const { return m_plsCalGain; }
    void SetVoltAmp(const CString& gain, const CString& offset, int range);
    void SetCurrAmp(const CString& gain, const CString& offset, int range);
    // The gain and offset of a range of the voltage (voltage TRUE) or current amplifier,
    // from one calibration: never one's gain with another's offset.
    void GetAmp(BOOL voltage, int range, double& gain, double& offset) const;

    // The EEPROM calibration text of the record (":GENERAL;P...:PULSE;A...").
    CString GetEEPROMText() const;
    // Loads the items of a calibration text (up to its first NUL or 1024 bytes).
    void ParseEEPROMText(const char* text, std::size_t length);
    // Reads the board's text from its EEPROM and parses it.
    void ReadEEPROMText();

    // Sets the default record and programs its text into the channel's EEPROM.
    void WriteDefaultEEPROM(BYTE channel);
    // Programs the record's text at offset 0, ended by a NUL so that the tail of a
    // longer old text is not read as part of it.
    void WriteEEPROMText(BYTE channel);

    // The channel's settings-file section, in the system code page.
    std::string ComposeSection() const;
    // Appends the section to an open settings file.
    BOOL SaveSettings2Flash(platform::fs::File& file);
    // Loads the section from a settings file's text, its values by position (the keys
    // are not compared). FALSE, with nothing changed, when the section is missing or
    // not whole (too few lines, a number that does not parse).
    BOOL RstrStngsFromFlsh(const char* text);

private:
    static double ParseDouble(const CString& text);
    // The numeric sections of the EEPROM text (":COMMON" on); widest: with every number
    // in its longest form.
    std::string NumbersText(bool widest) const;
    // What the four identity texts may take together in the EEPROM text.
    std::size_t TextBudget() const;
    void SetDefaults();
    static bool IsIdentityText(const CString& s);
    BOOL SetText(CString& field, const CString& s);

    BYTE m_channel;
    // Guards the identity texts against a copy while another thread assigns them.
    mutable std::mutex m_textLock;
    CString m_partNumber, m_revNumber, m_serNumber, m_calDate;
    // Held while a range's gain and offset change or are read as a pair, and while a
    // whole calibration is loaded or written out, so that neither mixes two of them.
    mutable std::mutex m_numbersLock;
    Relaxed<BYTE> m_inputOffset[2][kRanges] = {};
    Relaxed<BYTE> m_outputOffset[4] = {};
    Relaxed<double> m_voltGain[kRanges] = {};
    Relaxed<double> m_voltOffset[kRanges] = {};
    Relaxed<double> m_currGain[kRanges] = {};
    Relaxed<double> m_currOffset[kRanges] = {};
    Relaxed<double> m_plsCalGain = 0.0;
};
