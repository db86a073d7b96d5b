/*
 * Turns data elements and service records into their big-endian binary form and back. An element
 * starts with a header byte, the type in the upper five bits and a size code in the lower three,
 * followed by its value or by a length and a body. Streaming and parsing both recurse through
 * nested sequences, and parsing shares one position that moves forward through the data. A record
 * is a sequence of alternating ids and values built on the element code, and malformed input comes
 * back as nullopt.
 */
#include "platform/bluetooth/Sdp.h"

namespace platform::bluetooth
{
namespace
{
// Most significant byte first: 0x1234 in 2 bytes gives 0x12, 0x34. Bits of v above the given width
// are dropped.
void PutBig(std::vector<BYTE>& out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// pos must not lie beyond the end of data, or the unsigned subtraction would wrap around and let
// the read through. With too few bytes left, pos stays where it was.
std::optional<std::uint64_t> GetBig(const std::vector<BYTE>& data, std::size_t& pos, int bytes)
{
    if (data.size() - pos < static_cast<std::size_t>(bytes)) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | data[pos++];
    return v;
}

// The code is the power of two that gives the size, the reverse of the sizes table in Parse; 8
// bytes take the default.
int SizeIndex(int bytes)
{
    switch (bytes)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return 3;
    }
}

// Header of a variable-length element (text, sequence) with the shortest length field.
void PutVariableHeader(std::vector<BYTE>& out, SdpElement::Type t, std::size_t length)
{
    const int type = static_cast<int>(t) << 3;
    if (length <= 0xFF)
    {
        // Codes 5, 6 and 7 announce a length field of 1, 2 or 4 bytes. A text of 300 bytes takes
        // code 6: header 4 << 3 | 6 = 0x26, then 0x01 0x2C.
        out.push_back(static_cast<BYTE>(type | 5));
        PutBig(out, length, 1);
    }
    else if (length <= 0xFFFF)
    {
        out.push_back(static_cast<BYTE>(type | 6));
        PutBig(out, length, 2);
    }
    else
    {
        out.push_back(static_cast<BYTE>(type | 7));
        PutBig(out, length, 4);
    }
}
} // namespace

SdpElement SdpElement::Number(Type t, std::uint64_t v, int size)
{
    SdpElement e;
    e.m_type = t;
    e.m_value = v;
    e.m_size = size;
    return e;
}

SdpElement SdpElement::Text(std::string text)
{
    SdpElement e;
    e.m_type = Type::Text;
    e.m_text = std::move(text);
    return e;
}

SdpElement SdpElement::Sequence(std::vector<SdpElement> items)
{
    SdpElement e;
    e.m_type = Type::Sequence;
    e.m_items = std::move(items);
    return e;
}

void SdpElement::Stream(std::vector<BYTE>& out) const
{
    switch (m_type)
    {
    case Type::Nil:
        out.push_back(0);
        break;
    case Type::Uint:
    case Type::Int:
    case Type::Uuid:
    case Type::Bool:
        // A 2-byte Uint gets 1 << 3 | 1 = 0x09 as its header.
        out.push_back(static_cast<BYTE>(static_cast<int>(m_type) << 3 | SizeIndex(m_size)));
        PutBig(out, m_value, m_size);
        break;
    case Type::Text:
    case Type::Url:
        PutVariableHeader(out, m_type, m_text.size());
        out.insert(out.end(), m_text.begin(), m_text.end());
        break;
    case Type::Sequence:
    case Type::Alternative:
    {
        // The length stands before the items but is known only once they are streamed, so they go
        // to a buffer of their own first.
        std::vector<BYTE> body;
        for (const auto& item : m_items)
            item.Stream(body);
        PutVariableHeader(out, m_type, body.size());
        out.insert(out.end(), body.begin(), body.end());
        break;
    }
    }
}

std::optional<SdpElement> SdpElement::Parse(const std::vector<BYTE>& data, std::size_t& pos)
{
    if (pos >= data.size()) return std::nullopt;
    const BYTE header = data[pos++];
    const int type = header >> 3, sizeIndex = header & 7;
    if (type > static_cast<int>(Type::Url)) return std::nullopt;
    const Type t = static_cast<Type>(type);
    if (t == Type::Nil) return sizeIndex == 0 ? std::optional(SdpElement{}) : std::nullopt;
    if (t == Type::Uint || t == Type::Int || t == Type::Uuid || t == Type::Bool)
    {
        static const int sizes[] = {1, 2, 4, 8};
        if (sizeIndex > 3 || (t == Type::Bool && sizeIndex != 0))
            return std::nullopt; // 128-bit values are not used here
        auto v = GetBig(data, pos, sizes[sizeIndex]);
        if (!v) return std::nullopt;
        return Number(t, *v, sizes[sizeIndex]);
    }
    // Codes 0 to 4 mean fixed sizes, which text and containers do not have.
    if (sizeIndex < 5) return std::nullopt;
    auto length = GetBig(data, pos, sizeIndex == 5 ? 1 : sizeIndex == 6 ? 2 : 4);
    // A length that reaches beyond the data is refused before anything is copied or any item is
    // read.
    if (!length || data.size() - pos < *length) return std::nullopt;
    const std::size_t end = pos + static_cast<std::size_t>(*length);
    SdpElement e;
    e.m_type = t;
    if (t == Type::Text || t == Type::Url)
    {
        e.m_text.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                        data.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end;
        return e;
    }
    while (pos < end)
    {
        auto item = Parse(data, pos);
        // Items are parsed against the whole data, not against this container, so an item can run
        // past the container's end; the check on pos catches that.
        if (!item || pos > end) return std::nullopt;
        e.m_items.push_back(std::move(*item));
    }
    return e;
}

// The map yields the ids in ascending order, which Parse insists on.
std::vector<BYTE> SdpRecord::Stream() const
{
    std::vector<SdpElement> pairs;
    for (const auto& [id, value] : m_attributes)
    {
        pairs.push_back(SdpElement::Uint16(id));
        pairs.push_back(value);
    }
    std::vector<BYTE> out;
    SdpElement::Sequence(std::move(pairs)).Stream(out);
    return out;
}

std::optional<SdpRecord> SdpRecord::Parse(const std::vector<BYTE>& data)
{
    std::size_t pos = 0;
    auto top = SdpElement::Parse(data, pos);
    // Bytes left over after the sequence, or an odd item count that leaves an id without a value,
    // make the record malformed.
    if (!top || pos != data.size() || top->GetType() != SdpElement::Type::Sequence ||
        top->Items().size() % 2)
        return std::nullopt;
    SdpRecord r;
    // Starting at -1 lets id 0 come first. Since each id must be greater than the last, a
    // duplicate is refused too instead of overwriting the earlier value.
    int last = -1;
    for (std::size_t i = 0; i < top->Items().size(); i += 2)
    {
        const SdpElement& id = top->Items()[i];
        if (id.GetType() != SdpElement::Type::Uint || id.Size() != 2 ||
            static_cast<int>(id.Value()) <= last)
            return std::nullopt; // ids are 16-bit and ascending
        last = static_cast<int>(id.Value());
        r.SetAttribute(static_cast<std::uint16_t>(id.Value()), top->Items()[i + 1]);
    }
    return r;
}
} // namespace platform::bluetooth
