/*
 * Encodes a head description into the fixed EEPROM layout and supplies ready-made descriptions for
 * five families. Building first checks the table and family, then fills a blank image field by
 * field, adds the step and responsivity tables, and seals it last because the checksum covers
 * everything else. The small writers take absolute image offsets and do no bounds checks, so their
 * callers must pass an image that is already full size.
 */
#include "board/HeadImage.h"

#include "platform/text/CString.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace board
{
namespace
{
constexpr std::size_t kChecksumAt = 633;
constexpr double kTimeConstantScale = 0.33377835;

void Put8(std::vector<std::uint8_t>& img, std::size_t at, int v)
{
    img[at] = static_cast<std::uint8_t>(v & 0xFF);
}

void Put16(std::vector<std::uint8_t>& img, std::size_t at, int v)
{
    // Negative values come out as two's complement: -100 is stored as FF 9C.
    img[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    img[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

void PutFloat(std::vector<std::uint8_t>& img, std::size_t at, float f)
{
    // Works on the bit pattern, so the byte order does not depend on the host: 1.0f becomes 3F 80
    // 00 00.
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i)
        img[at + i] = static_cast<std::uint8_t>(b >> (24 - 8 * i));
}

// Fixed-width text in the system code page (the description is UTF-8), NUL-padded;
// an empty text is left as NULs (the reader shows " ").
void PutText(std::vector<std::uint8_t>& img, std::size_t at, std::size_t width,
             const std::string& utf8)
{
    // Converted before measuring, because the field width counts code page bytes and not UTF-8
    // bytes.
    const std::string s = cp1252::FromWide(Utf8ToWide(utf8));
    // Clears the 0xFF fill first, so a short text ends in NULs. A text that fills the whole width
    // has no terminator.
    std::memset(&img[at], 0, width);
    std::memcpy(&img[at], s.data(), std::min(width, s.size()));
}

int Tenths(float v)
{
    // Rounds to nearest with halves away from zero, since a plain cast would truncate: 25.0 gives
    // 250 and -5.25 gives -53.
    return static_cast<int>(std::lround(static_cast<double>(v) * 10.0));
}

// Biased exponent and the top 12 mantissa bits (rounded) of a positive float.
struct Compact
{
    int exponent;
    int top12;
};

Compact Split(float f)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(f > 0.0f) || !std::isfinite(f))
        throw HeadImageError("responsivity must be a positive finite number");
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
    int e = static_cast<int>((b >> 23) & 0xFF);
    // Adds half of the 11 dropped bits before shifting, which rounds the mantissa to 12 bits. For
    // 0.2f the exponent is 124 and the result 2458.
    int m = static_cast<int>(((b & 0x7FFFFF) + 0x400) >> 11);
    // Rounding can carry out of the mantissa: the largest float below 2.0 gives 4096, which
    // becomes mantissa 0 with the next exponent, exactly 2.0.
    if (m == 4096)
    {
        m = 0;
        ++e;
    }
    return {e, m};
}

// Writes one compact table and returns its exponent byte: each value is the
// 16-bit v with float bits = (v + e * 4096) * 2048.
int PutCompactTable(std::vector<std::uint8_t>& img, std::size_t at, const std::vector<float>& vals)
{
    if (vals.empty()) return 0;
    std::vector<Compact> parts;
    parts.reserve(vals.size());
    for (float f : vals)
        parts.push_back(Split(f));
    // The smallest exponent in the table becomes the shared base, so every stored difference is
    // zero or more.
    int lo = 255, hi = 0;
    for (const auto& p : parts)
    {
        lo = std::min(lo, p.exponent);
        hi = std::max(hi, p.exponent);
    }
    // The difference has only the top four bits of each 16-bit value, so 15 is the largest that
    // fits.
    if (hi - lo > 15)
        throw HeadImageError("responsivities span more than 16 binary orders of magnitude");
    // For 0.25 and 1.5 the exponents are 125 and 127, so the base is 125 and the stored values are
    // 0 and (2 << 12) | 2048 = 10240.
    for (std::size_t i = 0; i < parts.size(); ++i)
        Put16(img, at + 2 * i, ((parts[i].exponent - lo) << 12) | parts[i].top12);
    return lo;
}
} // namespace

std::int16_t HeadImageChecksum(const std::vector<std::uint8_t>& image)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < image.size() && i < kHeadImageSize; ++i)
    {
        // The checksum's own two bytes are skipped, so the result is the same before and after
        // sealing.
        if (i == kChecksumAt || i == kChecksumAt + 1) continue;
        sum += image[i];
        // End-around carry: 0xFFF0 + 0x20 = 0x10010 folds to 0x0011. One fold is enough because
        // each step adds at most 255.
        if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(~sum & 0xFFFF));
}

void SealHeadImage(std::vector<std::uint8_t>& image)
{
    // A short image is padded as blank EEPROM before summing, because the padding counts in the
    // checksum. A longer one keeps its size, but only its first 2048 bytes are summed.
    if (image.size() < kHeadImageSize) image.resize(kHeadImageSize, 0xFF);
    Put16(image, kChecksumAt, HeadImageChecksum(image));
}

std::vector<std::uint8_t> BuildHeadImage(const HeadDescription& head)
{
    const auto& t = head.table;
    // The count is stored in one byte. The limit also keeps the tables apart: steps end by 1023,
    // the plain values by 1534 and the attenuated ones by 2046.
    if (t.size() > 255) throw HeadImageError("a head holds at most 255 table points");
    // The table stores only steps between points, so its first wavelength can be recovered only
    // from the start wavelength field.
    if (!t.empty() && t.front().wavelength != head.startWavelength)
        throw HeadImageError("the first table point must be the start wavelength");
    for (std::size_t i = 1; i < t.size(); ++i)
    {
        const int step = t[i].wavelength - t[i - 1].wavelength;
        if (step < 1 || step > 255)
            throw HeadImageError("table wavelengths must ascend in steps of 1 to 255 nm");
    }
    if (head.family < 0 || head.family > 255) throw HeadImageError("family must be a byte");

    std::vector<std::uint8_t> img(kHeadImageSize, 0xFF);
    // The attenuator serial alone decides whether the head has an attenuator. Without one, the
    // attenuated values are neither checked nor written.
    const bool att = !head.attSerial.empty();
    const bool haveTable = !t.empty();

    Put8(img, 512, head.family);
    PutText(img, 513, 20, head.model);
    PutText(img, 533, 7, head.serial);
    PutText(img, 540, 7, head.attSerial);
    PutText(img, 547, 10, head.calDate);
    Put8(img, 557, haveTable ? 1 : 0);
    Put8(img, 558, 2);
    Put8(img, 559, 6);
    PutText(img, 560, 10, head.units);
    Put8(img, 571, haveTable && att ? 1 : 0);
    Put8(img, 572, 2);
    Put8(img, 573, 6);
    PutText(img, 574, 10, head.attUnits);
    Put16(img, 585, head.startWavelength);
    Put16(img, 587, head.endWavelength);
    Put8(img, 589, static_cast<int>(t.size()));
    Put8(img, 590, 1);
    for (int i = 0; i < 3; ++i)
        PutFloat(img, 591 + 4 * i, 1.0f);
    PutFloat(img, 603, head.riseTime);
    // The field holds the time constant divided by the scale, so 1.0 s is stored as about 2.996.
    PutFloat(img, 607, static_cast<float>(head.timeConstant / kTimeConstantScale));
    PutFloat(img, 611, head.area);
    PutFloat(img, 615, head.satLevel);
    PutFloat(img, 619, 1e-9f);
    PutFloat(img, 623, 1e7f);
    PutFloat(img, 627, head.fallTime);
    Put8(img, 631, 2);
    Put8(img, 632, 1);
    PutFloat(img, 637, head.impedance);
    Put16(img, 641, Tenths(head.calTemperature));
    Put16(img, 643, head.configuration);
    for (int i = 0; i < 3; ++i)
        PutFloat(img, 645 + 4 * i, head.rdbkThermCoeffs[i]);
    PutFloat(img, 657, head.rdbkThermResistance);
    PutFloat(img, 661, head.coolThermResistance);
    Put16(img, 665, Tenths(head.coolSetpoint));
    for (int i = 0; i < 3; ++i)
        PutFloat(img, 667 + 4 * i, head.coolThermCoeffs[i]);
    for (int i = 0; i < 3; ++i)
        Put16(img, 679 + 2 * i, head.pidGains[i]);
    PutFloat(img, 685, head.coolCurrentLimit);

    std::vector<float> resp, attResp;
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        // Each byte is the distance from the previous point and the first is 0, so 400, 450, 500
        // is stored as 0, 50, 50.
        Put8(img, 768 + i, i == 0 ? 0 : t[i].wavelength - t[i - 1].wavelength);
        resp.push_back(t[i].responsivity);
        attResp.push_back(t[i].attResponsivity);
    }
    // Writes the values at 1024 and puts the base exponent they share in its own byte. Neither can
    // be decoded without the other.
    Put8(img, 570, PutCompactTable(img, 1024, resp));
    Put8(img, 584, att ? PutCompactTable(img, 1536, attResp) : 0);

    SealHeadImage(img);
    return img;
}

namespace
{
// Points every `step` nm from `from` to `to` with a smooth responsivity curve.
std::vector<HeadPoint> Curve(int from, int to, int step, float base, float slope, float attRatio)
{
    std::vector<HeadPoint> pts;
    // The end point is included only when the range is a multiple of the step, as it is for each
    // call below: 400 to 1100 by 50 gives 15 points.
    for (int wl = from; wl <= to; wl += step)
    {
        const float r = base + slope * static_cast<float>(wl - from);
        pts.push_back({wl, r, r * attRatio});
    }
    return pts;
}
} // namespace

// Fills in what sets a family apart and leaves the rest at the struct's defaults. No family sets
// an attenuator serial, so the attenuated curve is carried in the table but not written until a
// caller gives one. A caller that changes the start wavelength must also replace the table, or
// building the image throws.
HeadDescription DefaultHead(int family)
{
    HeadDescription h;
    h.family = family;
    h.calDate = "01JAN2026";
    switch (family)
    {
    case 1: // photodiode on the current amplifier, responsivity in A/W
        h.model = "PD-1000";
        h.serial = "F1001";
        h.startWavelength = 400;
        h.endWavelength = 1100;
        h.riseTime = 1e-6f;
        h.area = 1.0f;
        h.satLevel = 0.002f;
        h.table = Curve(400, 1100, 50, 0.2f, 0.0004f, 0.02f);
        break;
    case 2: // thermopile power head, V/W
        h.model = "TP-2000";
        h.serial = "F2001";
        h.startWavelength = 200;
        h.endWavelength = 2200;
        h.riseTime = 1.5f;
        h.timeConstant = 1.0f;
        h.area = 3.14f;
        h.satLevel = 10.0f;
        // A slope of zero makes the curve flat: each point has 0.0025 plain and a quarter of that
        // attenuated.
        h.table = Curve(200, 2200, 200, 0.0025f, 0.0f, 0.25f);
        break;
    case 3: // pyroelectric energy head, V/J
        h.model = "PE-3000";
        h.serial = "F3001";
        h.units = "J";
        h.attUnits = "J";
        h.startWavelength = 200;
        h.endWavelength = 2000;
        h.riseTime = 2e-5f;
        h.area = 0.5f;
        h.satLevel = 0.01f;
        h.table = Curve(200, 2000, 100, 50.0f, 0.01f, 0.5f);
        break;
    case 4: // infrared photodiode with a readback thermistor
        h.model = "PD-4000";
        h.serial = "F4001";
        h.startWavelength = 800;
        h.endWavelength = 1700;
        h.riseTime = 5e-6f;
        h.area = 0.2f;
        h.satLevel = 0.001f;
        h.configuration = 0x4004; // readback thermistor, no attenuator switch
        // Steinhart-Hart A, B, C in the scaled form the instrument's formula takes
        // (A x 1e-3, B x 1e-4, C x 1e-7).
        h.rdbkThermCoeffs[0] = 1.129241f;
        h.rdbkThermCoeffs[1] = 2.341077f;
        h.rdbkThermCoeffs[2] = 0.8775468f;
        h.table = Curve(800, 1700, 100, 0.5f, 0.0005f, 0.01f);
        break;
    case 5: // thermal power head on the voltage amplifier
        h.model = "TH-5000";
        h.serial = "F5001";
        h.startWavelength = 250;
        h.endWavelength = 2500;
        h.riseTime = 0.8f;
        h.timeConstant = 0.5f;
        h.area = 1.0f;
        h.satLevel = 5.0f;
        // The step of 250 nm is close to the 255 that a step byte can hold.
        h.table = Curve(250, 2500, 250, 0.05f, 0.0f, 0.1f);
        break;
    default:
        throw HeadImageError("no default head for this family");
    }
    return h;
}
} // namespace board
