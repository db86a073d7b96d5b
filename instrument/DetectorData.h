#pragma once
// The record of one detector head on one channel: identity and factory calibration
// decoded from the head's EEPROM image, or restored from its detector-data file, plus
// the measurement settings the instrument remembers for that head.
//
// Each channel has five slots. A record, once made for a slot, lives for the process:
// when a new head takes the slot, the same object is filled again in place, under its
// locks. The data map, the save threads and commands keep plain pointers to records,
// so a record must never go away under them.
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Relaxed.h"
#include "platform/text/CString.h"

#include <atomic>
#include <mutex>
#include <string>

class CDetectorData
{
public:
    static constexpr int kSlots = 5;
    static constexpr int kChannels = 2;
    static constexpr int kMaxPoints = 255;
    static constexpr int kUserEntries = 25;
    static constexpr int kImageSize = 2048;
    static constexpr int kFileBufferSize = 0x4000;

    CDetectorData(BYTE channel, BYTE slot, BOOL bReadEEPROM);
    virtual ~CDetectorData();
    CDetectorData(const CDetectorData&) = delete;
    CDetectorData& operator=(const CDetectorData&) = delete;

    // The record of the head now on the channel: an earlier record with the same
    // identification header, else the next slot's record filled from the EEPROM.
    // nullptr for a channel other than 0 or 1.
    static CDetectorData* ReadHeader(BYTE channel);
    // The slot's record reset to its defaults without reading the head (restore at
    // start-up); the channel's slot counter becomes slot.
    static CDetectorData* CreateRecord(BYTE channel, BYTE slot);
    // The record in a slot, or nullptr.
    static CDetectorData* GetRecord(BYTE channel, BYTE slot);

    // Reads and decodes the head's image; TRUE when it passed the checksum.
    BOOL ReadEEPROM();
    // Decodes an image already read (len must be 2048); TRUE when it passed.
    BOOL DecodeImage(const BYTE* image, UINT len);

    // Detector-data file "\Flash\DetData%d-%d.txt" of this channel and slot.
    BOOL SaveSettings2Flash();
    // Fills the record from a file's text; a short or malformed text changes nothing
    // and answers FALSE.
    BOOL RstrStngsFromFlsh(const char* text);
    // The file's text as SaveSettings2Flash writes it (system code page).
    std::string ComposeFileText();
    CString GetFilePath() const;

    BOOL TestAndClearDirty();
    BOOL IsDirty() const { return m_dirty.load() ? TRUE : FALSE; }

    float GetResponsivity(short wavelength, BOOL bAttenuated);
    // FALSE (nothing stored) for a 26th wavelength that is neither a table point nor
    // a user entry.
    BOOL SetResponsivity(short wavelength, float value, BOOL bAttenuated);
    BYTE GetUserCount();

    BOOL HasAttSwitch() const;
    BOOL HasTempComp() const;
    BOOL HasRdbkTherm() const;
    void GetRdbkThermCoeffs(float out[3]) const;

    BOOL IsValid() const { return m_valid; }
    // The image-valid flag as a host sets it ("PM:DET:IMAGE").
    void SetValid(BOOL valid) { m_valid = valid; }
    BYTE GetChannel() const { return m_channel; }
    BYTE GetSlot() const { return m_slot; }
    BYTE GetNumPoints() const { return m_numPoints; }
    short GetConfiguration() const { return static_cast<short>(m_configuration); }

    BYTE GetFamily() const { return m_family; }
    CString GetModel() const;
    CString GetSerNumber() const;
    CString GetAttSerNumber() const;
    CString GetCalDate() const;
    float GetCalTemp() const { return m_calTemp; }
    CString GetUnits() const;
    CString GetAttUnits() const;
    short GetStartWavelength() const { return m_startWavelength; }
    short GetEndWavelength() const { return m_endWavelength; }
    short GetInitWavelength() const { return m_initWavelength; }
    int GetThermopileType() const { return m_thermopileType; }
    float GetRiseTime() const { return m_riseTime; }
    float GetTimeConstant() const { return m_timeConstant; }
    float GetArea() const { return m_area; }
    float GetSpotSize() const { return m_spotSize; }
    float GetSatLevel() const { return m_satLevel; }
    float GetFallTime() const { return m_fallTime; }
    int GetAttPresent() const { return m_attPresent; }
    int GetAttStatus() const { return m_attStatus; }
    int GetAnalogFilter() const { return m_analogFilter; }
    int GetDigitalFilter() const { return m_digitalFilter; }
    int GetMeasMode() const { return m_measMode; }
    int GetRangeMode() const { return m_rangeMode; }
    BYTE GetRange() const { return m_range; }
    int GetDisplayPrecision() const { return m_displayPrecision; }
    int GetMeasTimeout() const { return m_measTimeout; }
    int GetThermPrediction() const { return m_thermPrediction; }
    int GetThermAutoscale() const { return m_thermAutoscale; }

    // Remembered settings: the value is always stored; a change from the value last
    // handed in marks the record dirty only when bPersist is set.
    void SetUnits(const CString& value, BOOL bPersist);
    void SetAttUnits(const CString& value, BOOL bPersist);
    void SetInitWavelength(short value, BOOL bPersist);
    void SetRiseTime(float value, BOOL bPersist);
    void SetTimeConstant(float value, BOOL bPersist);
    void SetSpotSize(float value, BOOL bPersist);
    void SetSatLevel(float value, BOOL bPersist);
    void SetFallTime(float value, BOOL bPersist);
    void SetAttPresent(int value, BOOL bPersist);
    void SetAttStatus(int value, BOOL bPersist);
    void SetAnalogFilter(int value, BOOL bPersist);
    void SetDigitalFilter(int value, BOOL bPersist);
    void SetMeasMode(int value, BOOL bPersist);
    void SetRangeMode(int value, BOOL bPersist);
    void SetRange(BYTE value, BOOL bPersist);
    void SetDisplayPrecision(int value, BOOL bPersist);
    void SetMeasTimeout(int value, BOOL bPersist);
    void SetThermPrediction(int value, BOOL bPersist);
    void SetThermAutoscale(int value, BOOL bPersist);

    // The temperature factor f of a sensor material at a wavelength (0 without one).
    static float TempCoefficient(const CString& model, short wavelength);
    // Thermopile type from a model text.
    static int ThermopileTypeOf(const CString& model);
    // The amplifier mode a head family is measured with: 1 voltage, 0 current.
    static int AmpModeOf(int family);

private:
    struct FileImage; // a parsed detector-data file
    template <class V> static void VisitFile(FileImage& f, V& v);
    // Values of a restored file that their commands would refuse become the settings'
    // defaults, said on the debug output. True when the saturation level is to be
    // read again from the head.
    bool CheckFileValues(FileImage& f) const;
    void ReadSatLevelFromHead();

    static constexpr float kDefaultSatLevel = 0.001f;
    // What a head of the family starts with.
    struct FamilyDefaults
    {
        int measMode, rangeMode, range, analogFilter, digitalFilter;
    };
    static FamilyDefaults DefaultsOf(BYTE family);
    // The analog filter of a family-3 head, from its rise time.
    static int AnalogFilterForRiseTime(float rise);

    void ResetFields();
    void SyncPersisted();
    void Reinitialise(BOOL bReadEEPROM);
    BOOL ReadImageInto(BYTE* image);
    void DecodeLocked(const BYTE* image);
    float LookupLocked(short wavelength, BOOL bAttenuated) const;
    int FindPoint(short wavelength) const;
    int FindUser(short wavelength) const;
    // Under the text lock: the value, its persisted copy and the dirty flag agree for a
    // save that composes the file meanwhile.
    template <class F, class T> void Remember(F& field, T& persisted, T value, BOOL bPersist);

    // "VA6174DDRespMutex" held for a scope (one kernel object for all records).
    class CRespLock
    {
    public:
        explicit CRespLock(HANDLE h) : m_h(h)
        {
            if (m_h) WaitForSingleObject(m_h, INFINITE);
        }
        ~CRespLock()
        {
            if (m_h) ReleaseMutex(m_h);
        }
        CRespLock(const CRespLock&) = delete;
        CRespLock& operator=(const CRespLock&) = delete;

    private:
        HANDLE m_h;
    };

    // Data-map links: the channel's RDBKTHERMAVAIL, TEMPCOMPEN and DETECTORTEMP, and
    // the status line.
    static bool TempCorrectionActive(BYTE channel, float& temperature);
    static void ShowHint(const CString& text);
    // Replaces a file on the flash disk; false when it cannot be written.
    static bool WriteFlashFile(const CString& devicePath, const std::string& bytes);

    // Single values that other threads read without a lock (the measurement, display and
    // command threads) are Relaxed; they change only under the text lock, so a file
    // composed under it sees them together.

    // Identity
    Relaxed<BYTE> m_family;
    CString m_model, m_serNumber, m_attSerNumber, m_calDate;
    BYTE m_tableFlag, m_tableRes[2];
    CString m_units;
    BYTE m_attTableFlag, m_attTableRes[2];
    CString m_attUnits;
    Relaxed<short> m_startWavelength, m_endWavelength, m_initWavelength;
    Relaxed<BYTE> m_numPoints;
    BYTE m_resByte;
    float m_resFloat[3];
    Relaxed<float> m_riseTime, m_timeConstant, m_area, m_spotSize, m_satLevel;
    float m_resFloat2[2];
    Relaxed<float> m_fallTime;
    BYTE m_resByte2[2];
    short m_storedChecksum;
    float m_impedance;
    Relaxed<float> m_calTemp;
    Relaxed<WORD> m_configuration;
    Relaxed<float> m_rdbkCoeffs[3];
    float m_rdbkResistance, m_coolResistance, m_coolSetpoint;
    float m_coolCoeffs[3];
    int m_pidGains[3];
    float m_coolCurrentLimit;

    // Responsivity tables, user entries and cache: under "VA6174DDRespMutex".
    BYTE m_steps[kMaxPoints];
    float m_resp[kMaxPoints];
    float m_attResp[kMaxPoints];
    short m_wavelengths[kMaxPoints];
    BYTE m_userCount;
    short m_userWavelengths[kUserEntries];
    float m_userResp[kUserEntries];
    float m_userAttResp[kUserEntries];
    bool m_cacheRecompute;
    short m_cacheWavelength;
    BOOL m_cacheAtt;
    bool m_cacheCorrected;
    float m_cacheValue;
    float m_cacheTemp;

    Relaxed<int> m_attPresent, m_attStatus;
    BYTE m_image[kImageSize];
    Relaxed<BOOL> m_valid;
    BYTE m_channel, m_slot;

    Relaxed<int> m_analogFilter, m_digitalFilter, m_measMode, m_rangeMode;
    Relaxed<BYTE> m_range;
    Relaxed<int> m_displayPrecision, m_measTimeout, m_thermPrediction, m_thermAutoscale;
    struct Persisted
    {
        CString units, attUnits;
        short initWavelength;
        float riseTime, timeConstant, spotSize, satLevel, fallTime;
        int attPresent, attStatus, analogFilter, digitalFilter, measMode, rangeMode;
        BYTE range;
        int displayPrecision, measTimeout, thermPrediction, thermAutoscale;
    } m_persisted;
    std::atomic<bool> m_dirty{false};
    // The restored saturation level was refused: the head's own replaces it when found.
    Relaxed<bool> m_satLevelFromHead = false;
    Relaxed<int> m_thermopileType;

    HANDLE m_hMutex;
    // Guards the strings against a copy while another thread assigns them, and the
    // remembered settings with their persisted copies.
    mutable std::mutex m_textLock;
};
