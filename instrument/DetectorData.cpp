/*
 * Turns the 2048-byte EEPROM image of a detector head into record fields and keeps the records in
 * a table of two channels by five slots. ReadHeader is the usual way in: it reads just the 64-byte
 * identification block, looks for a record with the same four strings and, failing that, fills the
 * next slot through Reinitialise. Decoding follows one path, DecodeLocked and then SyncPersisted,
 * so the remembered settings start out equal to their persisted copies. The setters later compare
 * against those copies to decide whether the record needs saving. Locks nest in one order: table
 * lock, responsivity mutex, text lock.
 */
#include "instrument/DetectorData.h"

#include "datamap/DataManager.h"
#include "instrument/EepromPort.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr const wchar_t* kRespMutexName = L"VA6174DDRespMutex";
constexpr int kReadTries = 5;
constexpr int kChecksumAt = 633;
constexpr int kHeaderAt = 512; // device 0x52
constexpr int kHeaderSize = 64;
constexpr float kTimeConstantScale = 0.33377835f;

// Guards g_records and g_slotCounter, not the contents of the records, which have their own locks.
std::mutex g_tableLock;
CDetectorData* g_records[CDetectorData::kChannels][CDetectorData::kSlots] = {};
// The slot filled last, not the next free one. It starts at 0, so the first new head on a channel
// goes into slot 1.
BYTE g_slotCounter[CDetectorData::kChannels] = {};

int U8(const BYTE* img, int at)
{
    return img[at];
}

// Image numbers are stored high byte first. Going through WORD keeps the bit pattern, so FF 9C
// reads as -100.
short S16(const BYTE* img, int at)
{
    return static_cast<short>(static_cast<WORD>((img[at] << 8) | img[at + 1]));
}

float F32(const BYTE* img, int at)
{
    const std::uint32_t b = (std::uint32_t(img[at]) << 24) | (std::uint32_t(img[at + 1]) << 16) |
                            (std::uint32_t(img[at + 2]) << 8) | std::uint32_t(img[at + 3]);
    // All ones would be a NaN as a float, and each later comparison with it would be false. As -1
    // the field fails tests for a positive value, such as the one in GetRdbkThermCoeffs.
    if (b == 0xFFFFFFFFu) return -1.0f; // an unprogrammed field
    return std::bit_cast<float>(b);
}

// Compact responsivity: bit pattern = (v + e * 4096) * 2048 modulo 2^32.
float Compact(const BYTE* img, int at, BYTE exponent)
{
    // Multiplying by 2048 moves v up 11 bits, and 4096 * 2048 is 2^23, so the table's exponent
    // byte lands on the float's exponent field. The low 12 bits of v become the top of the
    // mantissa and its high 4 bits add to the exponent. With exponent 127, v = 0 gives 1.0, v =
    // 0x0800 gives 1.5 and v = 0x1000 gives 2.0.
    const std::uint32_t v = static_cast<WORD>((img[at] << 8) | img[at + 1]);
    return std::bit_cast<float>((v + std::uint32_t(exponent) * 4096u) * 2048u);
}

// Fixed-width text: up to the first NUL or the width; empty becomes one blank.
CString Text(const BYTE* img, int at, int width)
{
    int len = 0;
    while (len < width && img[at + len] != 0)
        ++len;
    // The blank stands for an empty field from here on: DecodeLocked compares the attenuator
    // serial number with it to tell whether there is an attenuator.
    if (len == 0) return CString(L" ");
    return CString(cp1252::ToWide(std::string_view(reinterpret_cast<const char*>(img + at), len)));
}

// The whole text is replaced, not just the matching part, so anything around "561J" is dropped.
// Code that compares a model read from a head with a record's model must apply this rule first.
CString ApplyModelRule(const CString& model)
{
    return model.Find(CString(L"561J")) >= 0 ? CString(L"561E") : model;
}

// One's complement sum of the image bytes, leaving out the two that hold the checksum itself. A
// carry out of 16 bits is added back at the bottom: 0xFFF0 + 0x20 = 0x10010 becomes 0x0011. An
// image of all zeros gives 0xFFFF and one of all 0xFF gives 0x09F6. Neither equals its stored
// field, so blank images are refused.
short Checksum(const BYTE* img)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < CDetectorData::kImageSize; ++i)
    {
        if (i == kChecksumAt || i == kChecksumAt + 1) continue;
        sum += img[i];
        if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
    }
    return static_cast<short>(static_cast<WORD>(~sum & 0xFFFF));
}

BOOL ImageGood(const BYTE* img)
{
    return S16(img, kChecksumAt) == Checksum(img) ? TRUE : FALSE;
}

// The saturation level a head's image gives.
float SatLevelOf(const CString& model, const BYTE* img)
{
    // These model texts override the level stored in the image. "IG" is tested first and wins when
    // a model contains both.
    if (model.Find(CString(L"IG")) >= 0) return 0.25f;
    if (model.Find(CString(L"IR")) >= 0) return 0.4f;
    return F32(img, 615);
}
} // namespace

// Columns are measurement mode, range mode, range, analog filter and digital filter. A family
// number outside the table gets the "unknown" row, so a strange byte from the image can't index
// past the end.
CDetectorData::FamilyDefaults CDetectorData::DefaultsOf(BYTE family)
{
    static const FamilyDefaults kTable[] = {
        {0, 0, 6, 0, 0},     // unknown
        {1, 1, 6, 4, 10000}, // 1
        {1, 1, 5, 3, 0},     // 2
        {6, 1, 5, 0, 0},     // 3: analog filter follows the rise time
        {1, 1, 6, 4, 0},     // 4
        {1, 1, 5, 4, 0},     // 5
    };
    return family >= DETECTOR_PHOTODIODE && family <= DETECTOR_FAMILY_5 ? kTable[family] : kTable[DETECTOR_NONE];
}

// Each limit belongs to the slower class: exactly 4e-5 gives 2, and 1e-4 gives 2 as well. An
// unprogrammed rise time arrives as -1 and gives 0.
int CDetectorData::AnalogFilterForRiseTime(float rise)
{
    if (rise < 5e-6f) return 0;
    if (rise < 4e-5f) return 1;
    if (rise < 0.0005f) return 2;
    return 3;
}

// Depends on the family alone, not on a record. Families not listed here, the unknown one
// included, are measured in current mode.
int CDetectorData::AmpModeOf(int family)
{
    return (family == DETECTOR_THERMOPILE || family == DETECTOR_PYROELECTRIC || family == DETECTOR_FAMILY_5)
               ? I2C_AMP_VOLTAGE
               : I2C_AMP_CURRENT;
}

CDetectorData::CDetectorData(BYTE channel, BYTE slot, BOOL bReadEEPROM)
    : m_channel(channel), m_slot(slot)
{
    // A named mutex is opened, not made again, when the name already exists, so each record has
    // its own handle to the same lock. It must exist before Reinitialise, which takes it.
    m_hMutex = CreateMutex(nullptr, FALSE, kRespMutexName);
    Reinitialise(bReadEEPROM);
}

CDetectorData::~CDetectorData()
{
    if (m_hMutex) CloseHandle(m_hMutex);
}

// The caller holds both locks. These values are also what a record shows when a new head's image
// fails its checksum, hence "Invalid Cal." in the identity strings.
void CDetectorData::ResetFields()
{
    m_family = DETECTOR_NONE;
    m_model = m_serNumber = m_attSerNumber = m_calDate = CString(L"Invalid Cal.");
    m_tableFlag = 1;
    m_tableRes[0] = 2;
    m_tableRes[1] = 6;
    m_units = CString(L"W");
    m_attTableFlag = 1;
    m_attTableRes[0] = 2;
    m_attTableRes[1] = 6;
    m_attUnits = CString(L"W");
    m_startWavelength = 190;
    m_endWavelength = 2550;
    m_initWavelength = 190;
    m_numPoints = 255;
    m_resByte = 1;
    m_resFloat[0] = m_resFloat[1] = m_resFloat[2] = 1.0f;
    m_riseTime = -1.0f;
    m_timeConstant = -1.0f;
    m_area = 1.0f;
    m_spotSize = 1.0f;
    m_satLevel = kDefaultSatLevel;
    m_resFloat2[0] = 1e-9f;
    m_resFloat2[1] = 1e7f;
    m_fallTime = -1.0f;
    m_resByte2[0] = 2;
    m_resByte2[1] = 1;
    m_storedChecksum = 0;
    m_impedance = -1.0f;
    m_calTemp = 25.0f;
    m_configuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        m_rdbkCoeffs[i] = 0.0f;
        m_coolCoeffs[i] = 0.0f;
        m_pidGains[i] = 0;
    }
    m_rdbkResistance = m_coolResistance = m_coolSetpoint = 0.0f;
    m_coolCurrentLimit = 0.0f;
    for (int i = 0; i < kMaxPoints; ++i)
    {
        m_steps[i] = 0;
        m_resp[i] = 1.0f;
        m_attResp[i] = 1.0f;
        m_wavelengths[i] = static_cast<short>(190 + 10 * i);
    }
    m_userCount = 0;
    for (int i = 0; i < kUserEntries; ++i)
    {
        m_userWavelengths[i] = 0;
        m_userResp[i] = m_userAttResp[i] = 0.0f;
    }
    m_cacheRecompute = true;
    m_cacheWavelength = 0;
    m_cacheAtt = FALSE;
    m_cacheCorrected = false;
    m_cacheValue = 0.0f;
    m_cacheTemp = 25.0f;
    m_attPresent = m_attStatus = 0;
    std::memset(m_image, 0, sizeof m_image);
    m_valid = FALSE;
    m_analogFilter = m_digitalFilter = m_measMode = m_rangeMode = 0;
    m_range = 6;
    m_displayPrecision = 4;
    m_measTimeout = 1000;
    m_thermPrediction = 1;
    m_thermAutoscale = 1;
    m_dirty = false;
    m_thermopileType = 3;
}

// Makes the current settings the baseline for Remember. It must follow each reset or decode under
// the same text lock; otherwise setting a value the record already has would look like a change
// and mark it dirty. A new remembered setting needs a line here too.
void CDetectorData::SyncPersisted()
{
    m_persisted.units = m_units;
    m_persisted.attUnits = m_attUnits;
    m_persisted.initWavelength = m_initWavelength;
    m_persisted.riseTime = m_riseTime;
    m_persisted.timeConstant = m_timeConstant;
    m_persisted.spotSize = m_spotSize;
    m_persisted.satLevel = m_satLevel;
    m_persisted.fallTime = m_fallTime;
    m_persisted.attPresent = m_attPresent;
    m_persisted.attStatus = m_attStatus;
    m_persisted.analogFilter = m_analogFilter;
    m_persisted.digitalFilter = m_digitalFilter;
    m_persisted.measMode = m_measMode;
    m_persisted.rangeMode = m_rangeMode;
    m_persisted.range = m_range;
    m_persisted.displayPrecision = m_displayPrecision;
    m_persisted.measTimeout = m_measTimeout;
    m_persisted.thermPrediction = m_thermPrediction;
    m_persisted.thermAutoscale = m_thermAutoscale;
}

// Takes no lock, because it writes only to the caller's buffer. The checksum alone decides whether
// the read counts as good.
BOOL CDetectorData::ReadImageInto(BYTE* image)
{
    CEepromPort::Get().ReadHeadImage(m_channel, 0, image, kImageSize);
    return ImageGood(image);
}

// Reads outside the locks (the transfers are slow), then swaps the new contents in
// at once, so a reader sees either the old head or the new one.
void CDetectorData::Reinitialise(BOOL bReadEEPROM)
{
    // Reading stops at the first image with a right checksum. If all five tries fail, the last
    // image is still handed to DecodeLocked, which tests it again and leaves the defaults with
    // m_valid FALSE.
    std::vector<BYTE> image(kImageSize, 0);
    BOOL good = FALSE;
    if (bReadEEPROM)
        for (int i = 0; i < kReadTries && !good; ++i)
            good = ReadImageInto(image.data());
    {
        // The responsivity mutex comes before the text lock here, in DecodeImage and in
        // ReadSatLevelFromHead. Taking them the other way round in one place could deadlock two
        // threads.
        CRespLock resp(m_hMutex);
        std::lock_guard<std::mutex> text(m_textLock);
        ResetFields();
        if (bReadEEPROM) DecodeLocked(image.data());
        SyncPersisted();
    }
    // Runs after the block above has released both locks, since the file is composed under the
    // text lock, which can't be taken twice by one thread. A reset without a read leaves m_valid
    // FALSE, so it doesn't write defaults over the slot's file.
    if (m_valid) SaveSettings2Flash();
}

// Reads once, without the retries of Reinitialise, and doesn't write the settings file. The result
// of the first check can be ignored because DecodeImage tests the checksum again.
BOOL CDetectorData::ReadEEPROM()
{
    std::vector<BYTE> image(kImageSize, 0);
    ReadImageInto(image.data());
    return DecodeImage(image.data(), kImageSize);
}

BOOL CDetectorData::DecodeImage(const BYTE* image, UINT len)
{
    if (!image || len != kImageSize) return FALSE;
    CRespLock resp(m_hMutex);
    std::lock_guard<std::mutex> text(m_textLock);
    DecodeLocked(image);
    SyncPersisted();
    return m_valid;
}

// The caller holds both locks and calls SyncPersisted afterwards. With a bad checksum the raw
// image, its stored checksum and the cleared user entries are still taken over, but identity,
// calibration and settings keep their earlier values. Strings are used directly, as GetModel and
// its like would lock m_textLock a second time.
void CDetectorData::DecodeLocked(const BYTE* img)
{
    m_valid = FALSE;
    std::memcpy(m_image, img, kImageSize);
    m_storedChecksum = S16(img, kChecksumAt);
    if (m_storedChecksum == Checksum(img))
    {
        m_valid = TRUE;
        m_family = static_cast<BYTE>(U8(img, 512));
        // The family's defaults go in first, so that fields decoded further down can replace them.
        const FamilyDefaults d = DefaultsOf(m_family);
        m_measMode = d.measMode;
        m_rangeMode = d.rangeMode;
        m_range = static_cast<BYTE>(d.range);
        m_analogFilter = d.analogFilter;
        m_digitalFilter = d.digitalFilter;

        const CString rawModel = Text(img, 513, 20);
        m_model = ApplyModelRule(rawModel);
        m_thermopileType = ThermopileTypeOf(rawModel);
        m_serNumber = Text(img, 533, 7);
        m_attSerNumber = Text(img, 540, 7);
        m_attPresent = m_attStatus = (m_attSerNumber == CString(L" ")) ? 0 : 1;
        m_calDate = Text(img, 547, 10);

        m_tableFlag = img[557];
        m_tableRes[0] = img[558];
        m_tableRes[1] = img[559];
        m_units = Text(img, 560, 10);
        const BYTE exponent = img[570];
        m_attTableFlag = img[571];
        m_attTableRes[0] = img[572];
        m_attTableRes[1] = img[573];
        m_attUnits = Text(img, 574, 10);
        const BYTE attExponent = img[584];
        m_startWavelength = m_initWavelength = S16(img, 585);
        m_endWavelength = S16(img, 587);
        m_numPoints = img[589];
        m_resByte = img[590];
        for (int i = 0; i < 3; ++i)
            m_resFloat[i] = F32(img, 591 + 4 * i);
        m_riseTime = F32(img, 603);
        // Must come after both the family defaults and the rise time: it replaces the table's
        // filter value for this family.
        if (m_family == DETECTOR_PYROELECTRIC) m_analogFilter = AnalogFilterForRiseTime(m_riseTime);
        m_timeConstant = F32(img, 607) * kTimeConstantScale;
        m_area = m_spotSize = F32(img, 611);
        // Needs m_model, so it has to stay below the model rule.
        m_satLevel = SatLevelOf(m_model, img);
        m_resFloat2[0] = F32(img, 619);
        m_resFloat2[1] = F32(img, 623);
        m_fallTime = F32(img, 627);
        m_resByte2[0] = img[631];
        m_resByte2[1] = img[632];
        m_impedance = F32(img, 637);
        // Stored in tenths: 250 becomes 25.0. The cooler setpoint below uses the same form.
        m_calTemp = static_cast<float>(S16(img, 641)) * 0.1f;
        m_configuration = static_cast<WORD>(S16(img, 643));
        for (int i = 0; i < 3; ++i)
            m_rdbkCoeffs[i] = F32(img, 645 + 4 * i);
        m_rdbkResistance = F32(img, 657);
        m_coolResistance = F32(img, 661);
        m_coolSetpoint = static_cast<float>(S16(img, 665)) * 0.1f;
        for (int i = 0; i < 3; ++i)
            m_coolCoeffs[i] = F32(img, 667 + 4 * i);
        for (int i = 0; i < 3; ++i)
            m_pidGains[i] = S16(img, 679 + 2 * i);
        m_coolCurrentLimit = F32(img, 685);

        m_displayPrecision = 4;
        m_measTimeout = 1000;
        m_thermPrediction = 1;
        m_thermAutoscale = 1;

        // One wavelength list serves both the plain and the attenuated table, so either flag is
        // enough to load it. m_numPoints is a BYTE, so at most 255 points are read; that fits the
        // arrays and keeps the three image areas at 768, 1024 and 1536 from running into each
        // other.
        if (m_tableFlag == 1 || m_attTableFlag == 1)
        {
            int wl = m_startWavelength;
            for (int i = 0; i < m_numPoints; ++i)
            {
                m_steps[i] = img[768 + i];
                // Steps are distances from the point before, and the first one is stored but not
                // added. A start of 400 with steps 5, 10, 20 gives 400, 410, 430.
                if (i > 0) wl += m_steps[i];
                m_wavelengths[i] = static_cast<short>(wl);
                m_resp[i] = Compact(img, 1024 + 2 * i, exponent);
                if (m_attPresent) m_attResp[i] = Compact(img, 1536 + 2 * i, attExponent);
            }
        }
    }
    // Done for a bad image too: the cached responsivity and the user entries may belong to the
    // head that was there before.
    m_cacheRecompute = true;
    m_userCount = 0;
    for (int i = 0; i < kUserEntries; ++i)
    {
        m_userWavelengths[i] = 0;
        m_userResp[i] = m_userAttResp[i] = 0.0f;
    }
    m_dirty = false;
}

int CDetectorData::ThermopileTypeOf(const CString& model)
{
    if (model.Find(CString(L"561J")) >= 0) return 3;
    if (model.Find(CString(L"561P")) >= 0)
    {
        // "HP" has to be tested before "H", which would match it as well. The search starts at
        // index 4, just behind a leading "561P": "561P-20HP" gives 1 and "561P-20H" gives 0.
        if (model.Find(CString(L"HP"), 4) >= 0) return 1;
        if (model.Find(CString(L"H"), 4) >= 0) return 0;
        if (model.Find(CString(L"052-19"), 4) >= 0) return 2;
        return 3;
    }
    if (model.Find(CString(L"662P-114-27")) >= 0) return 4;
    return 3;
}

// ---- record table -------------------------------------------------------------

CDetectorData* CDetectorData::ReadHeader(BYTE channel)
{
    if (channel >= kChannels) return nullptr;
    BYTE header[kHeaderSize];
    CEepromPort::Get().ReadHeadImage(channel, kHeaderAt, header, kHeaderSize);
    // The record holds the model after this rule, so the header's text must pass through it too.
    // Without that, a "561J" head would never match its own record and would take a new slot on
    // each call. Header offsets are image offsets minus 512: 1 here is 513 in DecodeLocked.
    const CString model = ApplyModelRule(Text(header, 1, 20));
    const CString serial = Text(header, 21, 7);
    const CString attSerial = Text(header, 28, 7);
    const CString calDate = Text(header, 35, 10);

    // Held to the end, including the slow EEPROM read for a new head, so two callers can't give
    // the same head two slots. GetRecord and CreateRecord wait meanwhile.
    std::lock_guard<std::mutex> table(g_tableLock);
    for (int s = 0; s < kSlots; ++s)
    {
        CDetectorData* r = g_records[channel][s];
        if (r && r->GetModel() == model && r->GetSerNumber() == serial &&
            r->GetAttSerNumber() == attSerial && r->GetCalDate() == calDate)
        {
            // The record came from a file whose saturation level was refused; now that its head is
            // present, the level is read from it.
            if (r->m_satLevelFromHead) r->ReadSatLevelFromHead();
            return r;
        }
    }
    // Slots are used in turn, 1, 2, 3, 4, 0, so a new head replaces the one whose slot was filled
    // longest ago in that turn.
    const BYTE slot = static_cast<BYTE>((g_slotCounter[channel] + 1) % kSlots);
    g_slotCounter[channel] = slot;
    CDetectorData*& r = g_records[channel][slot];
    if (r)
        r->Reinitialise(TRUE); // the slot's old head is forgotten; the object stays
    else
        r = new CDetectorData(channel, slot, TRUE);
    return r;
}

void CDetectorData::ReadSatLevelFromHead()
{
    std::vector<BYTE> image(kImageSize, 0);
    if (!ReadImageInto(image.data())) return; // the default stays, and the next scan tries again
    CRespLock resp(m_hMutex);
    std::lock_guard<std::mutex> text(m_textLock);
    // Field and persisted copy change together under the text lock, so the value from the head
    // isn't taken for a change of setting and doesn't mark the record dirty.
    m_satLevel = m_persisted.satLevel = SatLevelOf(m_model, image.data());
    m_satLevelFromHead = false;
}

CDetectorData* CDetectorData::CreateRecord(BYTE channel, BYTE slot)
{
    if (channel >= kChannels || slot >= kSlots) return nullptr;
    std::lock_guard<std::mutex> table(g_tableLock);
    CDetectorData*& r = g_records[channel][slot];
    if (r)
        r->Reinitialise(FALSE);
    else
        r = new CDetectorData(channel, slot, FALSE);
    // The next unknown head goes into the slot after this one. With slots restored in rising
    // order, the last one restored sets where the turn continues.
    g_slotCounter[channel] = slot;
    return r;
}

CDetectorData* CDetectorData::GetRecord(BYTE channel, BYTE slot)
{
    if (channel >= kChannels || slot >= kSlots) return nullptr;
    // The lock covers only the look at the table. The pointer stays good afterwards because a
    // slot's object is refilled, not replaced.
    std::lock_guard<std::mutex> table(g_tableLock);
    return g_records[channel][slot];
}

// ---- configuration ------------------------------------------------------------

BOOL CDetectorData::HasAttSwitch() const
{
    // Bit 0x4000 says that the low bits of the word count; without it the model text decides. So
    // 0x4001 gives TRUE, 0x4000 gives FALSE even for a "661", and 0x0001 alone is ignored. The
    // next two methods follow the same scheme with bits 0x0002 and 0x0004. The model path takes
    // the text lock, so don't call these while holding it.
    if (m_configuration & 0x4000) return (m_configuration & 0x0001) ? TRUE : FALSE;
    return GetModel().Find(CString(L"661")) >= 0 ? TRUE : FALSE;
}

BOOL CDetectorData::HasTempComp() const
{
    if (m_configuration & 0x4000) return (m_configuration & 0x0002) ? TRUE : FALSE;
    return GetModel().Find(CString(L"661")) >= 0 ? TRUE : FALSE;
}

BOOL CDetectorData::HasRdbkTherm() const
{
    if (m_configuration & 0x4000) return (m_configuration & 0x0004) ? TRUE : FALSE;
    return GetModel().Find(CString(L"661")) >= 0 ? TRUE : FALSE;
}

void CDetectorData::GetRdbkThermCoeffs(float out[3]) const
{
    // The coefficients are used as a set: one that is zero, as after a reset, or -1, as when
    // unprogrammed, makes all three fall back to the built-in values.
    if (m_rdbkCoeffs[0] > 0.0f && m_rdbkCoeffs[1] > 0.0f && m_rdbkCoeffs[2] > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            out[i] = m_rdbkCoeffs[i];
        return;
    }
    out[0] = 1.129241f;
    out[1] = 2.341077f;
    out[2] = 0.8775468f;
}

// ---- strings and remembered settings --------------------------------------------

CString CDetectorData::GetModel() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_model;
}

CString CDetectorData::GetSerNumber() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_serNumber;
}

CString CDetectorData::GetAttSerNumber() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_attSerNumber;
}

CString CDetectorData::GetCalDate() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_calDate;
}

CString CDetectorData::GetUnits() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_units;
}

CString CDetectorData::GetAttUnits() const
{
    std::lock_guard<std::mutex> l(m_textLock);
    return m_attUnits;
}

BOOL CDetectorData::TestAndClearDirty()
{
    // Test and clear are one atomic step, so a change made just after it sets the flag again and
    // isn't lost. The caller that gets TRUE has taken over the duty to save.
    return m_dirty.exchange(false) ? TRUE : FALSE;
}

// The comparison is with the persisted copy, which moves along even when bPersist is FALSE. From
// range 6, setting 5 with FALSE and then 5 with TRUE leaves the record clean, because the second
// call sees no change.
template <class F, class T>
void CDetectorData::Remember(F& field, T& persisted, T value, BOOL bPersist)
{
    std::lock_guard<std::mutex> l(m_textLock);
    field = value;
    if (!(value == persisted))
    {
        persisted = value;
        if (bPersist) m_dirty = true;
    }
}

// This and the setters below only pair a field with its own persisted copy. They don't check
// ranges, so the value must be acceptable before it gets here.
void CDetectorData::SetUnits(const CString& value, BOOL bPersist)
{
    Remember(m_units, m_persisted.units, value, bPersist);
}

void CDetectorData::SetAttUnits(const CString& value, BOOL bPersist)
{
    Remember(m_attUnits, m_persisted.attUnits, value, bPersist);
}

void CDetectorData::SetInitWavelength(short v, BOOL p)
{
    Remember(m_initWavelength, m_persisted.initWavelength, v, p);
}
void CDetectorData::SetRiseTime(float v, BOOL p)
{
    Remember(m_riseTime, m_persisted.riseTime, v, p);
}
void CDetectorData::SetTimeConstant(float v, BOOL p)
{
    Remember(m_timeConstant, m_persisted.timeConstant, v, p);
}
void CDetectorData::SetSpotSize(float v, BOOL p)
{
    Remember(m_spotSize, m_persisted.spotSize, v, p);
}
void CDetectorData::SetSatLevel(float v, BOOL p)
{
    Remember(m_satLevel, m_persisted.satLevel, v, p);
}
void CDetectorData::SetFallTime(float v, BOOL p)
{
    Remember(m_fallTime, m_persisted.fallTime, v, p);
}
void CDetectorData::SetAttPresent(int v, BOOL p)
{
    Remember(m_attPresent, m_persisted.attPresent, v, p);
}
void CDetectorData::SetAttStatus(int v, BOOL p)
{
    Remember(m_attStatus, m_persisted.attStatus, v, p);
}
void CDetectorData::SetAnalogFilter(int v, BOOL p)
{
    Remember(m_analogFilter, m_persisted.analogFilter, v, p);
}
void CDetectorData::SetDigitalFilter(int v, BOOL p)
{
    Remember(m_digitalFilter, m_persisted.digitalFilter, v, p);
}
void CDetectorData::SetMeasMode(int v, BOOL p)
{
    Remember(m_measMode, m_persisted.measMode, v, p);
}
void CDetectorData::SetRangeMode(int v, BOOL p)
{
    Remember(m_rangeMode, m_persisted.rangeMode, v, p);
}
void CDetectorData::SetRange(BYTE v, BOOL p)
{
    Remember(m_range, m_persisted.range, v, p);
}
void CDetectorData::SetDisplayPrecision(int v, BOOL p)
{
    Remember(m_displayPrecision, m_persisted.displayPrecision, v, p);
}
void CDetectorData::SetMeasTimeout(int v, BOOL p)
{
    Remember(m_measTimeout, m_persisted.measTimeout, v, p);
}
void CDetectorData::SetThermPrediction(int v, BOOL p)
{
    Remember(m_thermPrediction, m_persisted.thermPrediction, v, p);
}
void CDetectorData::SetThermAutoscale(int v, BOOL p)
{
    Remember(m_thermAutoscale, m_persisted.thermAutoscale, v, p);
}

// ---- links to the data map and the flash disk -----------------------------------

bool CDetectorData::TempCorrectionActive(BYTE channel, float& temperature)
{
    CDataManager* dm = CDataManager::GetInstance();
    if (dm->GetRdbkThermAvail(channel) != 1 || dm->GetTempCompEn(channel) != 1) return false;
    temperature = dm->GetDetectorTemp(channel);
    return true;
}

void CDetectorData::ShowHint(const CString& text)
{
    CDataManager::GetInstance()->SetHintText(text);
}

bool CDetectorData::WriteFlashFile(const CString& devicePath, const std::string& bytes)
{
    // Replaced whole or not at all: a failed write keeps the last good file.
    return platform::fs::ReplaceFileAtomically(devicePath, bytes);
}
