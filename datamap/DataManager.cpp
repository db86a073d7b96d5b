#include "datamap/DataManager.h"

#include "datamap/DataStore.h"
#include "datamap/DigitalFilter.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/NamedSingleton.h"

#include <cfloat>
#include <type_traits>

namespace
{
// Relaxed order suits values that stand alone. It gives no order between two of them, so a reader
// must not infer from one new value that a related one has changed too.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Both channels start with a copy of these presets. In this and the next two arrays, too many
// values fail to compile, but too few leave zeros at the end.
constexpr unsigned int kDefaultFilterPresets[CDataManager::kFilterPresets] = {10, 100, 1000, 10000};
constexpr unsigned int kDefaultCustomWavelengths[CDataManager::kCustomWavelengths] = {
    458, 670, 800, 809, 1152, 1535, 1570, 1910};
constexpr unsigned int kStdWavelengthTable[CDataManager::kStdWavelengths] = {
    193, 248, 266, 355, 405, 488, 514, 532, 633, 780, 810, 980, 1064, 1310, 1550, 10640};
// Full scales until the look-up tables set them.
constexpr float kDefaultFullScale[CDataManager::kChannels][CDataManager::kRanges] = {
    {1, 2, 3, 4, 5, 6, 7, 8},
    {0, 2, 4, 6, 8, 10, 12, 14},
};

// Starting texts only: the constructor copies them into members that the setters can replace.
constexpr const wchar_t* kSerialNumber = L"P1001";
constexpr const wchar_t* kModel = L"QUORVEX 6174-C";
constexpr const wchar_t* kIdentitySuffix = L" v2.0.7 04/27/07 P1001";

std::atomic<CDataManager*> g_instance{nullptr};

// Converts a row's initial value to the element's own type. A string takes the row's text, or an
// empty text when that is null; floating types keep the fraction, as in 5.027; integers and
// enumerations go through long long, which cuts any fraction.
template <class T> CDataObject* MakeElement(const SDataKey& row, double initial)
{
    if constexpr (std::is_same_v<T, CString>)
        return new CElementObject<CString>(CString(row.text ? row.text : L""));
    else if constexpr (std::is_floating_point_v<T>)
        return new CElementObject<T>(static_cast<T>(initial));
    else
        return new CElementObject<T>(static_cast<T>(static_cast<long long>(initial)));
}

// Turns the run-time type tag into a compile-time type. The macro list gives one case per element
// type, so a type added to that list is handled here without further code.
CDataObject* CreateElement(const SDataKey& row, double initial)
{
    switch (row.type)
    {
#define ZE_MAKE_CASE(tag, type)                                                                    \
    case EElementType::tag:                                                                        \
        return MakeElement<type>(row, initial);
        ZE_ELEMENT_TYPES(ZE_MAKE_CASE)
#undef ZE_MAKE_CASE
    }
    // Reached only for a tag outside the list. If the key is one the accessors use, Bind then
    // finds no element and throws.
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------- creation

CDataManager* CDataManager::GetInstance()
{
    // The lambda stands inside a member function, which lets it call the private constructor.
    return GetNamedSingleton(g_instance, L"CDataManager", [] { return new CDataManager(); });
}

std::unique_ptr<CDataManager> CDataManager::CreateDetached()
{
    // std::make_unique could not reach the private constructor, hence the plain new. The caller
    // owns the result, and g_instance stays as it is.
    return std::unique_ptr<CDataManager>(new CDataManager());
}

CDataManager::CDataManager()
{
    // Binding looks the elements up in the maps, so the maps must be complete first.
    BuildMaps();
    BindElements();
    try
    {
        // Each store is given this object while it is still under construction: the elements are
        // bound by now, but presets, range limits and identity are not yet set.
        for (int ch = 0; ch < kChannels; ++ch)
            m_dataStores[ch] = new CDataStore(ch, this);
        for (int ch = 0; ch < kChannels; ++ch)
            m_filters[ch] = new CDigitalFilter();
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so the stores and elements are
        // deleted by hand. Store slots start as null, and deleting null does nothing.
        for (int ch = 0; ch < kChannels; ++ch)
            delete m_dataStores[ch];
        for (auto& map : m_maps)
            for (auto& [key, element] : map)
                delete element;
        throw;
    }

    for (int ch = 0; ch < kChannels; ++ch)
    {
        for (int i = 0; i < kFilterPresets; ++i)
            m_filterPresets[ch][i] = kDefaultFilterPresets[i];
        // These two copies match the table's initial DISPLAYPRECISION (4) and MEASTIMEOUT (1000);
        // keep both places in step.
        m_displayPrecisionCopy[ch].store(4, kRelaxed);
        m_measTimeoutCopy[ch].store(1000, kRelaxed);
        // Starts as changed, so that the first query reports presets nobody has fetched yet.
        m_presetsChanged[ch].store(1, kRelaxed);
        for (int r = 0; r < kRanges; ++r)
        {
            m_fullScale[ch][r].store(kDefaultFullScale[ch][r], kRelaxed);
            // No over-range until the range's full scale is set.
            m_overRange[ch][r].store(FLT_MAX, kRelaxed);
        }
    }
    for (int i = 0; i < kCustomWavelengths; ++i)
        m_customWavelengths[i].store(kDefaultCustomWavelengths[i], kRelaxed);
    m_serialNumber = kSerialNumber;
    m_model = kModel;
    // Built from the constant, not from m_model: a later SetInstrumentModel leaves the identity
    // text as it was.
    m_identity = CString(kModel) + kIdentitySuffix;

    InitGPIO();
}

// Deletes what the manager created. The detector, amplifier and analog board pointers are only
// borrowed and are left to their owners. Stores go before the elements, since they were given a
// pointer to this manager.
CDataManager::~CDataManager()
{
    for (int ch = 0; ch < kChannels; ++ch)
    {
        delete m_dataStores[ch];
        delete m_filters[ch];
    }
    for (auto& map : m_maps)
        for (auto& [key, element] : map)
            delete element;
}

void CDataManager::BuildMaps()
{
    // Indexed like m_maps. A row with kMapAB matches in the first two passes and gets a new
    // element in each; only the pass for map B takes initialB, so CHANID becomes 0 in A and 1 in
    // B.
    const unsigned int bits[3] = {kMapA, kMapB, kMapC};
    try
    {
        // Map A, then B, then C, each in the table's order.
        for (int m = 0; m < 3; ++m)
            for (const SDataKey& row : DataKeyTable())
                if (row.maps & bits[m])
                    m_maps[m].emplace(row.key,
                                      CreateElement(row, m == 1 ? row.initialB : row.initialA));
    }
    catch (...)
    {
        // Leaves the maps empty before passing the exception on, so no pointer to a deleted
        // element remains.
        for (auto& map : m_maps)
        {
            for (auto& [key, element] : map)
                delete element;
            map.clear();
        }
        throw;
    }
}

// Binds a per-channel key in maps A and B. A missing key or a wrong value type is reported here,
// at construction, which is why the accessors can use the pointers without a null test.
template <class T>
void CDataManager::Bind(CElementObject<T>* (&slot)[kChannels], const wchar_t* key)
{
    for (int ch = 0; ch < kChannels; ++ch)
    {
        slot[ch] = LookupAs<T>(ch, key);
        if (!slot[ch])
            throw CQuorException(L"CDataManager", L"Constructor",
                                 CString::Formatted(L"Failed to find %s in data map", key));
    }
}

// Overload for a single pointer, which means an instrument key: it looks in map C, index 2.
template <class T> void CDataManager::Bind(CElementObject<T>*& slot, const wchar_t* key)
{
    slot = LookupAs<T>(2, key);
    if (!slot)
        throw CQuorException(L"CDataManager", L"Constructor",
                             CString::Formatted(L"Failed to find %s in data map", key));
}

void CDataManager::BindElements()
{
#define ZE_BIND(Name, KEY, Maps, Type, Access, ...)                                                \
    ZE_DATA_KEY_BOUND_##Access(Bind(m_el.Name, KEY);)
    ZE_DATA_KEYS(ZE_BIND)
#undef ZE_BIND
}

// ---------------------------------------------------------------- maps and selectors

CDataObject* CDataManager::Lookup(int ch, CString key) const
{
    // The returned element still belongs to the manager; callers must not delete it.
    if (ch < 0 || ch > 2) return nullptr;
    auto it = m_maps[ch].find(key);
    return it == m_maps[ch].end() ? nullptr : it->second;
}

std::vector<CString> CDataManager::GetKeys(int ch) const
{
    std::vector<CString> keys;
    if (ch < 0 || ch > 2) return keys;
    // The map is sorted, so the keys come in key order, not in the order of the table.
    for (const auto& [key, element] : m_maps[ch])
        keys.push_back(key);
    return keys;
}

// Selectors 3 and 4 are resolved at the moment of the call, so a kept result does not follow a
// later SetCurrentChannel. Anything unknown, such as 5 or -1, means the instrument map.
int CDataManager::GetChannel(int selector) const
{
    switch (selector)
    {
    case 0:
    case 1:
        return selector;
    case 3:
        return m_currentChannel.load(kRelaxed);
    case 4:
        return m_otherChannel.load(kRelaxed);
    default:
        return 2;
    }
}

// The channel must be 0 or 1, as it is stored unchecked and GetChannel returns it for selector 3.
// The two stores are separate: on a switch from 0 to 1, another thread may briefly read 1 for
// both.
void CDataManager::SetCurrentChannel(int ch)
{
    m_currentChannel.store(ch, kRelaxed);
    m_otherChannel.store(ch == 0 ? 1 : 0, kRelaxed);
}

// ---------------------------------------------------------------- fixed tables

int CDataManager::GetDigitalFilterPresets(int ch, const unsigned int** out)
{
    if (!IsChannel(ch))
    {
        if (out) *out = nullptr;
        return 0;
    }
    // This is the live array, not a copy, so later preset changes show through the pointer. A null
    // out is allowed; the call then still clears the changed flag and returns the count.
    if (out) *out = m_filterPresets[ch];
    m_presetsChanged[ch].store(0, kRelaxed);
    return kFilterPresets;
}

int CDataManager::GetDigitalFilterPresetsChanged(int ch) const
{
    return IsChannel(ch) ? m_presetsChanged[ch].load(kRelaxed) : 0;
}

void CDataManager::SetDigitalFilterPreset(int ch, int i, unsigned int value)
{
    if (!IsChannel(ch) || i < 0 || i >= kFilterPresets) return;
    m_filterPresets[ch][i] = value;
    // Set even when the new value equals the old one, unlike the custom wavelengths below.
    m_presetsChanged[ch].store(1, kRelaxed);
}

unsigned int CDataManager::GetCustomWavelength(int i) const
{
    return i >= 0 && i < kCustomWavelengths ? m_customWavelengths[i].load(kRelaxed) : 0;
}

void CDataManager::SetCustomWavelength(int i, unsigned int value)
{
    if (i < 0 || i >= kCustomWavelengths) return;
    // An equal value returns early, so rewriting the same wavelength does not mark the settings as
    // changed.
    if (m_customWavelengths[i].load(kRelaxed) == value) return;
    m_customWavelengths[i].store(value, kRelaxed);
    SetSettingsChanged(1);
}

unsigned int CDataManager::GetStdWavelength(int i) const
{
    return i >= 0 && i < kStdWavelengths ? kStdWavelengthTable[i] : 0;
}

float CDataManager::GetRangeFullScale(int ch, int range) const
{
    if (!IsChannel(ch) || range < 0 || range >= kRanges) return 0.0f;
    return m_fullScale[ch][range].load(kRelaxed);
}

void CDataManager::SetRangeFullScale(int ch, int range, float value)
{
    if (!IsChannel(ch) || range < 0 || range >= kRanges) return;
    m_fullScale[ch][range].store(value, kRelaxed);
    // The limit always follows from the full scale: 10 gives 9.8. Set it through this method, so
    // that the two stay in step.
    m_overRange[ch][range].store(0.98f * value, kRelaxed);
}

float CDataManager::GetOverRangeLimit(int ch, int range) const
{
    if (!IsChannel(ch) || range < 0 || range >= kRanges) return 0.0f;
    return m_overRange[ch][range].load(kRelaxed);
}

// ---------------------------------------------------------------- objects

void CDataManager::SetDetectorData(int ch, CDetectorData* p)
{
    // Stored with the default, stronger memory order: a thread that loads the new pointer also
    // sees what was written to the object before this call. The caller keeps ownership and must
    // keep the object alive while it is set. The same goes for the amplifier and analog board
    // below.
    if (IsChannel(ch)) m_detectorData[ch].store(p);
}

CDetectorData* CDataManager::GetDetectorData(int ch) const
{
    return IsChannel(ch) ? m_detectorData[ch].load() : nullptr;
}

void CDataManager::SetAmplifierData(int ch, CAmplifierData* p)
{
    if (IsChannel(ch)) m_amplifierData[ch].store(p);
}

CAmplifierData* CDataManager::GetAmplifierData(int ch) const
{
    return IsChannel(ch) ? m_amplifierData[ch].load() : nullptr;
}

void CDataManager::SetAnalogBoard(int ch, CAnalogBoard* p)
{
    if (IsChannel(ch)) m_analogBoard[ch].store(p);
}

CAnalogBoard* CDataManager::GetAnalogBoard(int ch) const
{
    return IsChannel(ch) ? m_analogBoard[ch].load() : nullptr;
}

CDataStore* CDataManager::GetDataStore(int ch) const
{
    // The store lives as long as the manager, so callers may keep the pointer until then but must
    // not delete it.
    return IsChannel(ch) ? m_dataStores[ch] : nullptr;
}

CDigitalFilter* CDataManager::GetDigitalFilterObject(int ch) const
{
    return IsChannel(ch) ? m_filters[ch] : nullptr;
}

void CDataManager::SetDetectorType(int ch, int type)
{
    if (IsChannel(ch)) m_detectorTypes[ch].store(type, kRelaxed);
}

int CDataManager::GetDetectorType(int ch) const
{
    return IsChannel(ch) ? m_detectorTypes[ch].load(kRelaxed) : 0;
}

// ---------------------------------------------------------------- identity

void CDataManager::SetInstrumentSerialNumber(CString s)
{
    std::lock_guard lock(m_identityLock);
    m_serialNumber = std::move(s);
}

CString CDataManager::GetInstrumentSerialNumber() const
{
    std::lock_guard lock(m_identityLock);
    // The copy is made before the lock is released, so the caller's text is unaffected by a setter
    // running at the same time.
    return m_serialNumber;
}

void CDataManager::SetInstrumentModel(CString s)
{
    std::lock_guard lock(m_identityLock);
    m_model = std::move(s);
}

CString CDataManager::GetInstrumentModel() const
{
    std::lock_guard lock(m_identityLock);
    return m_model;
}

void CDataManager::SetIdentity(CString s)
{
    std::lock_guard lock(m_identityLock);
    m_identity = std::move(s);
}

CString CDataManager::GetIdentity() const
{
    std::lock_guard lock(m_identityLock);
    return m_identity;
}

void CDataManager::CopyIdentity(CString& into) const
{
    std::lock_guard lock(m_identityLock);
    into.Assign(m_identity.str());
}

// ---------------------------------------------------------------- flags

BOOL CDataManager::IsScalingActive(int ch) const
{
    return IsChannel(ch) ? m_scalingActive[ch].load(kRelaxed) : 0;
}

void CDataManager::SetScalingActive(int ch, BOOL b)
{
    if (IsChannel(ch)) m_scalingActive[ch].store(static_cast<BYTE>(b), kRelaxed);
}

BOOL CDataManager::IsRawMode(int ch) const
{
    return IsChannel(ch) ? m_rawMode[ch].load(kRelaxed) : 0;
}

void CDataManager::SetRawMode(int ch, BOOL b)
{
    if (IsChannel(ch)) m_rawMode[ch].store(static_cast<BYTE>(b), kRelaxed);
}

int CDataManager::TestAndClearSettingsChanged()
{
    // Reading and clearing are one atomic step: a change marked by another thread is either
    // reported now or left for the next call, never lost between the two.
    return m_settingsChanged.exchange(0, kRelaxed) ? 1 : 0;
}

// ---------------------------------------------------------------- data-store operations

float CDataManager::GetStoreMax(int ch) const
{
    // The channel test comes first because it guards the array index. For 0 and 1 the store exists
    // once construction has succeeded, so this and the store calls below need no null test.
    return IsChannel(ch) ? m_dataStores[ch]->GetMax() : 0.0f;
}

float CDataManager::GetStoreMin(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetMin() : 0.0f;
}

float CDataManager::GetStoreRange(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetRange() : 0.0f;
}

float CDataManager::GetStoreMean(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetMean() : 0.0f;
}

float CDataManager::GetStoreStdDev(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetStdDev() : 0.0f;
}

void CDataManager::ClearStore(int ch)
{
    if (IsChannel(ch)) m_dataStores[ch]->Clear();
}

int CDataManager::IsStoreContinuous(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->IsContinuous() : 0;
}

void CDataManager::SetStoreContinuous(int ch, int on)
{
    if (IsChannel(ch)) m_dataStores[ch]->SetContinuous(on);
}

unsigned int CDataManager::GetStoreSize(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetSize() : 0;
}

void CDataManager::SetStoreSize(int ch, unsigned int n)
{
    if (IsChannel(ch)) m_dataStores[ch]->SetSize(n);
}

int CDataManager::IsStoreRecording(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->IsRecording() : 0;
}

void CDataManager::SetStoreRecording(int ch, int on)
{
    if (IsChannel(ch)) m_dataStores[ch]->SetRecording(on);
}

unsigned int CDataManager::GetStoreInterval(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetStoreInterval() : 0;
}

void CDataManager::SetStoreInterval(int ch, unsigned int n)
{
    if (IsChannel(ch)) m_dataStores[ch]->SetStoreInterval(n);
}

unsigned int CDataManager::GetStoreRateUnits(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetStoreRateUnits() : 0;
}

void CDataManager::SetStoreRateUnits(int ch, unsigned int i)
{
    if (IsChannel(ch)) m_dataStores[ch]->SetStoreRateUnits(i);
}

unsigned int CDataManager::GetStoreTimeUnits(int ch) const
{
    return IsChannel(ch) ? m_dataStores[ch]->GetStoreTimeUnits() : 0;
}

void CDataManager::SetStoreTimeUnits(int ch, unsigned int i)
{
    if (IsChannel(ch)) m_dataStores[ch]->SetStoreTimeUnits(i);
}

// Five units of code 2 are 5 * 60000 = 300000 ms. An unknown code counts as milliseconds, so the
// factor is never 0.
unsigned int CDataManager::GetTimeUnitFactor(int i)
{
    switch (i)
    {
    case 1:
        return 1000;
    case 2:
        return 60000;
    case 3:
        return 3600000;
    default:
        return 1;
    }
}

float CDataManager::GetSampleTime(int ch) const
{
    if (!IsChannel(ch)) return 0.0f;
    switch (GetDetectorType(ch))
    {
    case DETECTOR_PHOTODIODE:
        return GetMode(ch) == MODE_PKPK_CONTINUOUS ? static_cast<float>(GetMeasTimeout(ch)) : 0.1f;
    case DETECTOR_THERMOPILE:
        return 1.0f;
    case DETECTOR_PYROELECTRIC:
        return 0.0f;
    default:
        return 0.1f;
    }
}
