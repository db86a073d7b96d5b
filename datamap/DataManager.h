#pragma once
// The data map: three maps of named, typed elements (channel A, channel B and the
// instrument), the fixed tables, identity and flags, and each channel's filter and
// data store. A process-wide singleton, created on first use and never destroyed.
//
// Channel selectors: 0 A, 1 B, 2 instrument, 3 current channel, 4 other channel;
// GetChannel turns one into a map index 0, 1 or 2. Per-channel accessors take that
// index (0 or 1) first; with any other channel a setter changes nothing and a getter
// returns 0 (or an empty text).
#include "datamap/DataKeys.h"
#include "datamap/DataObject.h"
#include "datamap/DataTypes.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CDataStore;
class CDigitalFilter;
class CDetectorData;
class CAmplifierData;
class CAnalogBoard;

class CDataManager
{
public:
    static constexpr int kChannels = 2;
    static constexpr int kRanges = 8;
    static constexpr int kFilterPresets = 4;
    static constexpr int kCustomWavelengths = 8;
    static constexpr int kStdWavelengths = 16;
    static constexpr int kPrefixCount = 10;
    static constexpr int kNoPrefix = 5;

    // The singleton, created on the first call under the named mutex "CDataManager".
    static CDataManager* GetInstance();
    // A separate instance with fresh state, for tests; the singleton is not touched.
    static std::unique_ptr<CDataManager> CreateDetached();
    virtual ~CDataManager();
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;

    // ---- Maps and selectors
    // The element of key in map ch (0 A, 1 B, 2 instrument), or null.
    CDataObject* Lookup(int ch, CString key) const;
    // Lookup with the element's value type checked: null when absent or of another type.
    template <class T> CElementObject<T>* LookupAs(int ch, const CString& key) const
    {
        return dynamic_cast<CElementObject<T>*>(Lookup(ch, key));
    }
    // The keys of map ch in order (empty for another ch).
    std::vector<CString> GetKeys(int ch) const;
    // Map index of a channel selector (3 current, 4 other); another selector is 2.
    int GetChannel(int selector) const;
    void SetCurrentChannel(int ch);

    // ---- Plain typed accessors, from the key table
#define ZE_DM_CH_GET(Name, Type)                                                                   \
    Type Get##Name(int ch) const                                                                   \
    {                                                                                              \
        return IsChannel(ch) ? m_el.Name[ch]->GetValue() : Type{};                                 \
    }
#define ZE_DM_CH_SET(Name, Type)                                                                   \
    void Set##Name(int ch, Type v)                                                                 \
    {                                                                                              \
        if (IsChannel(ch)) m_el.Name[ch]->SetValue(v);                                             \
    }
#define ZE_DM_IN_GET(Name, Type)                                                                   \
    Type Get##Name() const                                                                         \
    {                                                                                              \
        return m_el.Name->GetValue();                                                              \
    }
#define ZE_DM_IN_SET(Name, Type)                                                                   \
    void Set##Name(Type v)                                                                         \
    {                                                                                              \
        m_el.Name->SetValue(v);                                                                    \
    }
    // Checked prefix setters: an index outside 0 to 9 throws CQuorException
    // ("CDataManager", the setter's name, "Invalid nIndex parameter:  %d").
#define ZE_DM_CH_PREFIX(Name, Type)                                                                \
    void Set##Name(int ch, int index)                                                              \
    {                                                                                              \
        SetCheckedPrefix(m_el.Name, ch, index, L"Set" #Name);                                      \
    }
#define ZE_DM_AB_GetSet(Name, Type) ZE_DM_CH_GET(Name, Type) ZE_DM_CH_SET(Name, Type)
#define ZE_DM_AB_Get(Name, Type) ZE_DM_CH_GET(Name, Type)
#define ZE_DM_AB_Set(Name, Type) ZE_DM_CH_SET(Name, Type)
#define ZE_DM_AB_Prefix(Name, Type) ZE_DM_CH_PREFIX(Name, Type)
#define ZE_DM_AB_Own(Name, Type)
#define ZE_DM_AB_None(Name, Type)
#define ZE_DM_C_GetSet(Name, Type) ZE_DM_IN_GET(Name, Type) ZE_DM_IN_SET(Name, Type)
#define ZE_DM_C_Get(Name, Type) ZE_DM_IN_GET(Name, Type)
#define ZE_DM_C_Set(Name, Type) ZE_DM_IN_SET(Name, Type)
#define ZE_DM_C_None(Name, Type)
#define ZE_DM_ACCESSORS(Name, KEY, Maps, Type, Access, ...)                                        \
    ZE_DM_##Maps##_##Access(Name, ElementValueType<EElementType::Type>)
    ZE_DATA_KEYS(ZE_DM_ACCESSORS)
#undef ZE_DM_ACCESSORS
#undef ZE_DM_CH_GET
#undef ZE_DM_CH_SET
#undef ZE_DM_IN_GET
#undef ZE_DM_IN_SET
#undef ZE_DM_CH_PREFIX

    // ---- Accessors that do more
    // The sink of every reading: over-range test, filter, LMV and the data store.
    void SetLMV(int ch, float value);
    // ZEROOFFSET converted by OFFSETUNITS for the over-range test.
    float GetScaledZeroOffset(int ch) const;
    // Takes the reading (LMV of a thermopile, else LMVBU) as ZEROOFFSET, the range's full
    // scale when it is over range, with OFFSETUNITS of the unit; returns the reading as
    // taken. The callers set ZEROOFFSETENABLE, each by its own rule.
    float TakeZeroOffset(int ch);
    // Stores only while RUN is not 0.
    void SetLDMV(int ch, float value);
    // Low 8 bits; setting resets the channel's filter.
    void SetRange(int ch, unsigned short range);
    unsigned short GetRange(int ch) const;
    // Stores, then resets the channel's filter.
    void SetZeroOffset(int ch, float value);
    // Stores, then sets the channel's filter window.
    void SetDigitalFilter(int ch, unsigned int n);
    // Store, mark the settings changed and update the channel's scaling-active flag.
    void SetMultiplier1(int ch, float value);
    void SetMultiplier2(int ch, float value);
    void SetOffset1(int ch, float value);
    // Stores (no check) and marks the settings changed.
    void SetOffset1Prefix(int ch, int index);
    // Checked like the prefix setters above.
    void SetRefUnitPrefixIndex(int ch, int index)
    {
        SetCheckedPrefix(m_el.RefUnitPrefixIndex, ch, index, L"SetRefUnitPrefixIndex");
    }
    // An empty text is stored as one space.
    void SetHintText(CString text);
    // Stores, then the keypad light (low 8 bits) and the display brightness follow.
    void SetCurrBrightness(int level);
    // Stores; a change marks the settings changed when persist is 1.
    void SetDfltBrightness(int level, BOOL persist);
    // Keeps the state and switches the display backlight power.
    void SetBacklightOn(BYTE on);
    BYTE GetBacklightOn() const
    {
        return m_backlightOn.load(std::memory_order_relaxed);
    }
    // Stores, then the echo of "COM1:" and "COM5:" follows.
    void SetEcho(int on);
    // Stores; a change marks the settings changed.
    void SetMeasView(int view);
    // Store; a change is passed to the channel's detector data (persist 1).
    void SetDisplayPrecision(int ch, int digits);
    void SetMeasTimeout(int ch, unsigned int value);
    void SetThermPredict(int ch, int on);
    void SetThermAutoScale(int ch, int on);
    // A negative value is stored as 0.
    void SetDownloadPercent(float percent);
    // 2 when the digital filter is on, plus 1 when the analog filter is on.
    int GetFilterState(int ch) const;

    // ---- Digital-filter presets
    // Hands out the channel's four presets and clears its changed flag; returns 4
    // (0 and a null pointer for another channel).
    int GetDigitalFilterPresets(int ch, const unsigned int** out);
    int GetDigitalFilterPresetsChanged(int ch) const;
    void SetDigitalFilterPreset(int ch, int i, unsigned int value);

    // ---- Wavelengths (0 for an index out of range)
    unsigned int GetCustomWavelength(int i) const;
    // Only a changed value is stored, and it marks the settings changed.
    void SetCustomWavelength(int i, unsigned int value);
    unsigned int GetStdWavelength(int i) const;

    // ---- Range full scales and over-range limits
    float GetRangeFullScale(int ch, int range) const;
    // Stores the full scale and the limit 0.98 x value.
    void SetRangeFullScale(int ch, int range, float value);
    // The over-range limit; FLT_MAX until the range's full scale is set, 0 for a
    // range of 8 or more.
    float GetOverRangeLimit(int ch, int range) const;
    // "<number> <prefix><unit>" with four significant digits.
    void FormatRangeFullScale(CString& out, int ch, int range) const;

    // ---- Objects of other subsystems and the channel's own
    void SetDetectorData(int ch, CDetectorData* p);
    CDetectorData* GetDetectorData(int ch) const;
    void SetAmplifierData(int ch, CAmplifierData* p);
    CAmplifierData* GetAmplifierData(int ch) const;
    void SetAnalogBoard(int ch, CAnalogBoard* p);
    CAnalogBoard* GetAnalogBoard(int ch) const;
    CDataStore* GetDataStore(int ch) const;
    CDigitalFilter* GetDigitalFilterObject(int ch) const;
    void SetDetectorType(int ch, int type);
    int GetDetectorType(int ch) const;

    // ---- Detector-head values (the stated answer without a head)
    int GetAttenuator(int ch) const;
    void SetAttenuator(int ch, int state, BOOL persist);
    void SetSpotSize(int ch, float value, BOOL persist);
    float GetSpotSize(int ch) const;
    float GetDetSize(int ch) const;
    void SetSatLevel(int ch, float value, BOOL persist);
    float GetSatLevel(int ch) const;

    // ---- Identity
    void SetInstrumentSerialNumber(CString s);
    CString GetInstrumentSerialNumber() const;
    void SetInstrumentModel(CString s);
    CString GetInstrumentModel() const;
    void SetIdentity(CString s);
    CString GetIdentity() const;
    // The same into a text the caller keeps (no allocation when it fits).
    void CopyIdentity(CString& into) const;

    // ---- Flags
    BOOL IsScalingActive(int ch) const;
    void SetScalingActive(int ch, BOOL b);
    BOOL IsRawMode(int ch) const;
    void SetRawMode(int ch, BOOL b);
    void SetCurrentScalingFlag(BYTE b)
    {
        m_currentScaling.store(b, std::memory_order_relaxed);
    }
    BYTE GetCurrentScalingFlag() const
    {
        return m_currentScaling.load(std::memory_order_relaxed);
    }
    void SetBlinkPhase(int b)
    {
        m_blinkPhase.store(b, std::memory_order_relaxed);
    }
    int GetBlinkPhase() const
    {
        return m_blinkPhase.load(std::memory_order_relaxed);
    }
    void SetHWConfig(unsigned int v)
    {
        m_hwConfig.store(v, std::memory_order_relaxed);
    }
    unsigned int GetHWConfig() const
    {
        return m_hwConfig.load(std::memory_order_relaxed);
    }
    // Non-zero on battery; 0 (mains) until the power source is known.
    int IsOnBattery() const
    {
        return m_onBattery.load(std::memory_order_relaxed);
    }
    // Where the power source is known (the board's supply), it is set here.
    void SetOnBattery(int b)
    {
        m_onBattery.store(b, std::memory_order_relaxed);
    }
    void SetSettingsChanged(BYTE b)
    {
        m_settingsChanged.store(b, std::memory_order_relaxed);
    }
    BYTE GetSettingsChanged() const
    {
        return m_settingsChanged.load(std::memory_order_relaxed);
    }
    // 1 and clears the flag when it was set, else 0.
    int TestAndClearSettingsChanged();

    // ---- Data-store operations of channel ch (0 or nothing for another channel)
    float GetStoreMax(int ch) const;
    float GetStoreMin(int ch) const;
    float GetStoreRange(int ch) const;
    float GetStoreMean(int ch) const;
    float GetStoreStdDev(int ch) const;
    void ClearStore(int ch);
    int IsStoreContinuous(int ch) const;
    void SetStoreContinuous(int ch, int on);
    unsigned int GetStoreSize(int ch) const;
    void SetStoreSize(int ch, unsigned int n);
    int IsStoreRecording(int ch) const;
    void SetStoreRecording(int ch, int on);
    unsigned int GetStoreInterval(int ch) const;
    void SetStoreInterval(int ch, unsigned int n);
    unsigned int GetStoreRateUnits(int ch) const;
    void SetStoreRateUnits(int ch, unsigned int i);
    unsigned int GetStoreTimeUnits(int ch) const;
    void SetStoreTimeUnits(int ch, unsigned int i);
    // Milliseconds of a time unit: 1 s, 2 min, 3 h, any other 1 ms.
    static unsigned int GetTimeUnitFactor(int i);
    // Seconds between samples by the channel's detector type.
    float GetSampleTime(int ch) const;

    // ---- Units and prefixes
    static CString GetUnitShortName(int unit);
    static CString GetUnitLongName(int unit);
    static CString GetUnitFileName(int unit);
    static CString GetUnitLetter(int unit);
    // Unit code of a letter text, -1 when unknown.
    static int ParseUnitLetter(const CString& text);
    static int IsUnitPrefixable(int unit);
    // Letter of prefix index 0-9 ("fpnµm kMGT"; a space for 5 and out of range).
    static wchar_t GetPrefixLetter(int index);
    // Factor of prefix index 0-9 (1e-15 ... 1e12; 1 out of range).
    static double GetPrefixFactor(int index);
    // The prefix rule: scales v by steps of 1000 until 1 <= |v| < 1000 or the index reaches
    // minIndex or maxIndex; returns the index (v unchanged and index 5 when v is 0). Callers
    // that stop short of the ends, or run past them, say why.
    static int ScaleToPrefix(float& v, int minIndex = 0, int maxIndex = kPrefixCount - 1);
    // The same rule steered by guide (a full scale), which is scaled alike: v takes the
    // guide's prefix, so a read-out keeps one prefix within a range.
    static int ScaleToPrefixOf(float guide, float& v, int minIndex = 0,
                               int maxIndex = kPrefixCount - 1);
    // v shown with prefix index 0-9 back in the base unit: times the prefix's factor, one
    // float multiplication; a magnitude at or below the smallest normal float is kept.
    static float FromPrefix(float v, int prefix);
    // The same by float steps of 1000, one at a time (how a reference value is taken back).
    static float FromPrefixByStep(float v, int prefix);
    // "MM/DD/YY" of the build date.
    static CString FormatBuildDate();
    // The same for a date text "Mmm dd yyyy".
    static CString FormatBuildDate(const CString& date);

    // ---- GPIO
    // The three spare pins GPIO16, GPIO80 and GPIO33 as plain outputs.
    void InitGPIO();

private:
    CDataManager();

    static bool IsChannel(int ch)
    {
        return ch == 0 || ch == 1;
    }
    void BuildMaps();
    void BindElements();
    template <class T> void Bind(CElementObject<T>* (&slot)[kChannels], const wchar_t* key);
    template <class T> void Bind(CElementObject<T>*& slot, const wchar_t* key);
    void SetCheckedPrefix(CElementObject<int>* const* slot, int ch, int index,
                          const wchar_t* function);
    void UpdateScalingActive(int ch);

    // Typed element pointers of the accessors, bound once at construction.
    struct SElements
    {
#define ZE_DM_SLOT_AB(Name, Type) CElementObject<Type>* Name[kChannels] = {};
#define ZE_DM_SLOT_C(Name, Type) CElementObject<Type>* Name = nullptr;
#define ZE_DM_SLOT(Name, KEY, Maps, Type, Access, ...)                                             \
    ZE_DATA_KEY_BOUND_##Access(ZE_DM_SLOT_##Maps(Name, ElementValueType<EElementType::Type>))
        ZE_DATA_KEYS(ZE_DM_SLOT)
#undef ZE_DM_SLOT
#undef ZE_DM_SLOT_AB
#undef ZE_DM_SLOT_C
    };

    using Map = std::map<CString, CDataObject*>;
    Map m_maps[3];
    SElements m_el;

    std::atomic<int> m_onBattery{0};
    unsigned int m_filterPresets[kChannels][kFilterPresets];
    std::atomic<unsigned int> m_customWavelengths[kCustomWavelengths];
    std::atomic<int> m_displayPrecisionCopy[kChannels];
    std::atomic<int> m_dfltBrightnessCopy{7};
    std::atomic<BYTE> m_backlightOn{1};
    std::atomic<int> m_measViewCopy{100};
    std::atomic<unsigned int> m_measTimeoutCopy[kChannels];
    std::atomic<int> m_blinkPhase{0};
    std::atomic<float> m_fullScale[kChannels][kRanges];
    std::atomic<float> m_overRange[kChannels][kRanges];
    std::atomic<CDetectorData*> m_detectorData[kChannels] = {};
    std::atomic<CAmplifierData*> m_amplifierData[kChannels] = {};
    std::atomic<CAnalogBoard*> m_analogBoard[kChannels] = {};
    CDataStore* m_dataStores[kChannels] = {};
    CDigitalFilter* m_filters[kChannels] = {};
    std::atomic<int> m_detectorTypes[kChannels] = {};
    mutable std::mutex m_identityLock;
    CString m_serialNumber;
    CString m_model;
    CString m_identity;
    std::atomic<int> m_currentChannel{0};
    std::atomic<int> m_otherChannel{1};
    std::atomic<int> m_presetsChanged[kChannels];
    std::atomic<BYTE> m_settingsChanged{0};
    std::atomic<BYTE> m_scalingActive[kChannels] = {};
    std::atomic<BYTE> m_rawMode[kChannels] = {};
    std::atomic<BYTE> m_currentScaling{0};
    std::atomic<unsigned int> m_hwConfig{0};
};
