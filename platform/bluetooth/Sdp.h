#pragma once
// Service Discovery Protocol records: data elements, a record of attributes, and their
// binary (streamed) form as the Bluetooth stack publishes it.
#include "platform/kernel/Types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::bluetooth
{
class SdpElement
{
public:
    enum class Type
    {
        Nil = 0,
        Uint = 1,
        Int = 2,
        Uuid = 3,
        Text = 4,
        Bool = 5,
        Sequence = 6,
        Alternative = 7,
        Url = 8
    };

    static SdpElement Uint8(std::uint8_t v) { return Number(Type::Uint, v, 1); }
    static SdpElement Uint16(std::uint16_t v) { return Number(Type::Uint, v, 2); }
    static SdpElement Uint32(std::uint32_t v) { return Number(Type::Uint, v, 4); }
    static SdpElement Uuid16(std::uint16_t v) { return Number(Type::Uuid, v, 2); }
    static SdpElement Uuid32(std::uint32_t v) { return Number(Type::Uuid, v, 4); }
    static SdpElement Bool(bool v) { return Number(Type::Bool, v ? 1 : 0, 1); }
    // 8-bit text, without a terminating zero.
    static SdpElement Text(std::string text);
    static SdpElement Sequence(std::vector<SdpElement> items);

    Type GetType() const { return m_type; }
    std::uint64_t Value() const { return m_value; }
    int Size() const { return m_size; } // bytes of a number
    const std::string& GetText() const { return m_text; }
    const std::vector<SdpElement>& Items() const { return m_items; }

    // Appends the element's binary form.
    void Stream(std::vector<BYTE>& out) const;
    // Decodes one element at pos (advanced past it); nullopt when malformed.
    static std::optional<SdpElement> Parse(const std::vector<BYTE>& data, std::size_t& pos);

    friend bool operator==(const SdpElement&, const SdpElement&) = default;

private:
    static SdpElement Number(Type t, std::uint64_t v, int size);

    Type m_type = Type::Nil;
    std::uint64_t m_value = 0;
    int m_size = 0;
    std::string m_text;
    std::vector<SdpElement> m_items;
};

// A service record: attributes by id, streamed in ascending id order as a sequence of
// (UINT16 id, value) pairs.
class SdpRecord
{
public:
    void SetAttribute(std::uint16_t id, SdpElement value) { m_attributes[id] = std::move(value); }
    const std::map<std::uint16_t, SdpElement>& Attributes() const { return m_attributes; }
    std::vector<BYTE> Stream() const;
    // The record of a binary form; nullopt when it is not a well-formed record.
    static std::optional<SdpRecord> Parse(const std::vector<BYTE>& data);

private:
    std::map<std::uint16_t, SdpElement> m_attributes;
};
} // namespace platform::bluetooth
