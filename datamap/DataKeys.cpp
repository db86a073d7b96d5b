#include "datamap/DataKeys.h"

#include <cstddef>

namespace
{
// The same initial value in every map the key is in.
constexpr SDataKey Row(const wchar_t* key, unsigned maps, EElementType type, double v)
{
    return {key, maps, type, v, v, nullptr};
}
// Its own initial value in map B.
constexpr SDataKey Row(const wchar_t* key, unsigned maps, EElementType type, double a, double b)
{
    return {key, maps, type, a, b, nullptr};
}
template <std::size_t N>
constexpr SDataKey Row(const wchar_t* key, unsigned maps, EElementType type,
                       const wchar_t (&text)[N])
{
    return {key, maps, type, 0, 0, text};
}

constexpr SDataKey kKeys[] = {
#define ZE_KEY_ROW(Name, KEY, Maps, Type, Access, ...)                                             \
    Row(KEY, kMap##Maps, EElementType::Type, __VA_ARGS__),
    ZE_DATA_KEYS(ZE_KEY_ROW)
#undef ZE_KEY_ROW
};
} // namespace

// The span refers to the static table itself, so it stays valid for the whole run and copies no
// rows.
std::span<const SDataKey> DataKeyTable()
{
    return kKeys;
}
