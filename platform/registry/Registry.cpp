/*
 * Keeps a set of keys and their values in memory and mirrors it in one text file. A call that
 * opens, creates, reads or changes something takes the store's one lock, has EnsureLoaded parse
 * the file if the data folder is new to it, and turns the handle into a path and then a key.
 * Changes are made in memory first; Save then writes the whole store through Compose, and
 * RegSetValueEx and RegDeleteValue put the old value back if that fails. The helpers in the
 * unnamed namespace take no lock themselves, and the mutex is not recursive, so a public call must
 * not be made while holding it.
 */
#include "platform/registry/Registry.h"

#include "platform/fs/FileSystem.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
// registry.txt, UTF-8: a "[key path]" line starts a key, then one line per value:
// name TAB type TAB data (a key path is written as it stands). REG_SZ data is the text, REG_DWORD
// decimal, anything else hex bytes with the type as a number. Tabs, line ends and backslashes are
// escaped.
constexpr const char* kFileName = "registry.txt";
// A registry of a few keys takes a few kilobytes: anything near this is no registry.
constexpr std::size_t kMaxFileSize = 4u << 20;
constexpr const wchar_t* kIdentKey = L"HKEY_LOCAL_MACHINE\\Ident";

// One value, whose type decides which of text and bytes RegQueryValueEx hands out. A REG_DWORD is
// four bytes in host order, as RegSetValueEx and Parse store it.
struct Value
{
    std::wstring name;
    DWORD type = REG_NONE;
    std::wstring text;       // REG_SZ
    std::vector<BYTE> bytes; // every other type
};

struct Key
{
    // In the case of its creation. Empty only in an entry the map has just made, which is how
    // AddKey tells a new key from an old one.
    std::wstring path;
    std::map<std::wstring, Value> values; // by folded name
};

// Makes the lookup form of a path or value name: "Ident" and "IDENT" both become "ident". Only A
// to Z change, so names that differ in the case of other letters stay different.
std::wstring Fold(std::wstring s)
{
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c += L'a' - L'A';
    return s;
}

struct Store
{
    std::mutex lock;
    // Set by EnsureLoaded even when the file could not be read, so a failed read is not tried
    // again until Reload or a change of folder.
    bool loaded = false;
    std::filesystem::path file;
    std::map<std::wstring, Key> keys;                         // by folded path
    std::unordered_map<std::uintptr_t, std::wstring> handles; // open key -> folded path
    // Grows by 4 with each handle and is not reset when handles are cleared, so a stale handle
    // does not come to name another key.
    std::uintptr_t nextHandle = 0x1000;
};
// Never destroyed: detached threads may still use it while the process exits.
Store& S()
{
    static auto* store = new Store;
    return *store;
}

// Makes text fit between the tabs and line ends that Parse splits on: a tab in a name becomes a
// backslash and a t. The backslash is doubled so that Unescape can tell it from the start of an
// escape.
std::string Escape(const std::wstring& s)
{
    std::wstring out;
    for (wchar_t c : s)
    {
        switch (c)
        {
        case L'\\':
            out += L"\\\\";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\0':
            out += L"\\0";
            break;
        default:
            out += c;
        }
    }
    return WideToUtf8(out);
}

std::wstring Unescape(const std::string& utf8)
{
    std::wstring s = Utf8ToWide(utf8), out;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and stands for itself.
        if (s[i] != L'\\' || i + 1 == s.size())
        {
            out += s[i];
            continue;
        }
        switch (s[++i])
        {
        case L't':
            out += L'\t';
            break;
        case L'r':
            out += L'\r';
            break;
        case L'n':
            out += L'\n';
            break;
        case L'0':
            out += L'\0';
            break;
        // Takes the escaped character as it is; the doubled backslash is decoded here too.
        default:
            out += s[i];
        }
    }
    return out;
}

std::string Hex(const std::vector<BYTE>& b)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (BYTE v : b)
    {
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

// Reverses Hex, taking capitals as well: "1f" gives 1 * 16 + 15 = 31. An odd length or a character
// that is no hex digit gives nullopt, while an empty string is a valid value of no bytes.
std::optional<std::vector<BYTE>> FromHex(const std::string& s)
{
    if (s.size() % 2) return std::nullopt;
    std::vector<BYTE> out;
    for (std::size_t i = 0; i < s.size(); i += 2)
    {
        auto nibble = [](char c) -> int
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return out;
}

// Finds or adds a key. An existing key keeps the spelling it has, so calling this again changes
// nothing. The reference stays good while other keys are added, because a std::map does not move
// its entries.
Key& AddKey(const std::wstring& path)
{
    Key& k = S().keys[Fold(path)];
    if (k.path.empty()) k.path = path;
    return k;
}

// Adds what the text holds to the store without clearing it first. A line that cannot be read is
// skipped and the rest still loads; since Compose writes only what is in memory, the next save
// drops such a line.
void Parse(const std::string& text)
{
    Key* key = nullptr;
    std::size_t pos = 0;
    while (pos < text.size())
    {
        std::size_t end = text.find('\n', pos);
        std::string line =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        // Allows for CR LF line ends. No data is lost by it, as Escape writes a real carriage
        // return as a backslash and an r.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        {
            key = &AddKey(Utf8ToWide(line.substr(1, line.size() - 2)));
            continue;
        }
        std::size_t t1 = line.find('\t');
        // With no first tab t2 is npos as well, so the one test of t2 covers both. Tabs after the
        // second stay in the data.
        std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (!key || t2 == std::string::npos) continue; // not ours: skipped
        Value v;
        v.name = Unescape(line.substr(0, t1));
        std::string type = line.substr(t1 + 1, t2 - t1 - 1);
        std::string data = line.substr(t2 + 1);
        if (type == "REG_SZ")
        {
            v.type = REG_SZ;
            v.text = Unescape(data);
        }
        else if (type == "REG_DWORD")
        {
            char* stop = nullptr;
            unsigned long n = std::strtoul(data.c_str(), &stop, 10);
            // strtoul also stops at the terminator for an empty string, so that needs its own
            // test; "12x" stops at the x and is refused.
            if (data.empty() || *stop) continue;
            v.type = REG_DWORD;
            DWORD d = static_cast<DWORD>(n);
            v.bytes.assign(reinterpret_cast<BYTE*>(&d), reinterpret_cast<BYTE*>(&d) + 4);
        }
        else
        {
            char* stop = nullptr;
            unsigned long n = std::strtoul(type.c_str(), &stop, 10);
            auto bytes = FromHex(data);
            if (type.empty() || *stop || !bytes) continue;
            v.type = static_cast<DWORD>(n);
            v.bytes = std::move(*bytes);
        }
        // When a name comes twice under a key, in whatever case, the later line wins.
        key->values[Fold(v.name)] = std::move(v);
    }
}

// Writes the whole store in the form Parse reads, in the order of the folded paths and names, so
// the same content gives the same file.
std::string Compose()
{
    std::string out;
    for (const auto& [folded, key] : S().keys)
    {
        out += "[" + WideToUtf8(key.path) + "]\n"; // key names hold no control characters
        for (const auto& [vf, v] : key.values)
        {
            out += Escape(v.name) + "\t";
            if (v.type == REG_SZ)
                out += "REG_SZ\t" + Escape(v.text);
            else if (v.type == REG_DWORD && v.bytes.size() == 4)
            {
                DWORD d;
                std::memcpy(&d, v.bytes.data(), 4);
                out += "REG_DWORD\t" + std::to_string(d);
            }
            else
                out += std::to_string(v.type) + "\t" + Hex(v.bytes);
            out += "\n";
        }
    }
    return out;
}

// Loads registry.txt of the current data folder when not yet done; lock held.
void EnsureLoaded()
{
    std::filesystem::path file = platform::fs::GetDataRoot() / kFileName;
    // A changed data root gives another path here and so loads afresh, even without Reload.
    if (S().loaded && S().file == file) return;
    S().keys.clear();
    S().handles.clear(); // keys of another data folder
    S().file = file;
    S().loaded = true;
    // Like every file of the data folder, a link (or a FIFO...) is not followed: it reads
    // as no registry, and the next save replaces it with the file. So does a file far
    // larger than any registry.
    std::string why;
    std::optional<std::string> text;
    if (!platform::fs::GetDataRoot().empty())
        text = platform::fs::ReadHostFile(file, kMaxFileSize, &why);
    if (text)
        Parse(*text);
    else if (!why.empty())
        OutputDebugString(CString(Utf8ToWide(why + "\n")));
    // Comes after Parse, so a spelling of this key found in the file is kept. It is added in
    // memory only and reaches the file with the next save.
    AddKey(kIdentKey);
}

// Writes all keys, whichever one changed; lock held. Without a data folder it fails like a failed
// write, so no change can be made then.
LONG Save()
{
    if (platform::fs::GetDataRoot().empty() ||
        !platform::fs::ReplaceHostFileAtomically(S().file, Compose()))
        return static_cast<LONG>(ERROR_WRITE_FAULT);
    return ERROR_SUCCESS;
}

const wchar_t* RootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return L"HKEY_USERS";
    return nullptr;
}

// The full path of an open key or root; lock held.
std::optional<std::wstring> PathOf(HKEY key)
{
    if (const wchar_t* root = RootName(key)) return std::wstring(root);
    // A handle holds a folded path and not a pointer, so one whose key has gone from the map is
    // found out here and gives nullopt.
    auto it = S().handles.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == S().handles.end()) return std::nullopt;
    auto k = S().keys.find(it->second);
    if (k == S().keys.end()) return std::nullopt;
    return k->second.path;
}

// Joins a sub-key onto a path; nullopt for an empty level ("a\\\\b") or a bad name.
std::optional<std::wstring> Join(const std::wstring& base, const wchar_t* subKey)
{
    std::wstring path = base;
    std::wstring level;
    // Ends a level: appends it to the path after a backslash, or fails when it is empty.
    auto flush = [&]() -> bool
    {
        if (level.empty()) return false;
        path += L'\\';
        path += level;
        level.clear();
        return true;
    };
    if (subKey == nullptr || *subKey == L'\0') return path;
    for (const wchar_t* p = subKey;; ++p)
    {
        if (*p == L'\\' || *p == L'\0')
        {
            // The terminator ends a level just as a backslash does, so "A\B" adds two levels,
            // while a leading or trailing backslash leaves an empty one and is refused.
            if (!flush()) return std::nullopt;
            if (*p == L'\0') break;
        }
        else if (*p < 0x20)
            return std::nullopt;
        else
            level += *p;
    }
    return path;
}

HKEY NewHandle(const std::wstring& folded)
{
    std::uintptr_t h = S().nextHandle;
    S().nextHandle += 4;
    S().handles.emplace(h, folded);
    return reinterpret_cast<HKEY>(h);
}

// Finds the key behind a handle, or nullptr; lock held. The pointer is good only until the lock is
// released, as a reload clears the map.
Key* KeyOf(HKEY key)
{
    auto path = PathOf(key);
    if (!path) return nullptr;
    auto it = S().keys.find(Fold(*path));
    return it == S().keys.end() ? nullptr : &it->second;
}

// A null name means the same value as an empty one, the key's unnamed value.
std::wstring ValueName(const wchar_t* name)
{
    return name ? std::wstring(name) : std::wstring();
}
} // namespace

LONG RegOpenKeyEx(HKEY key, const wchar_t* subKey, DWORD, REGSAM, HKEY* result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(S().lock);
    EnsureLoaded();
    auto base = PathOf(key);
    if (!base) return ERROR_INVALID_HANDLE;
    auto path = Join(*base, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    std::wstring folded = Fold(*path);
    // Only a root opened without a sub-key skips the test for existence; any other path must be in
    // the map already.
    if (!RootName(key) || (subKey && *subKey))
        if (!S().keys.count(folded)) return ERROR_FILE_NOT_FOUND;
    AddKey(*path); // a root opens even when it holds nothing yet
    *result = NewHandle(folded);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const wchar_t* subKey, DWORD, wchar_t*, DWORD, REGSAM, void*,
                    HKEY* result, DWORD* disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(S().lock);
    EnsureLoaded();
    auto base = PathOf(key);
    if (!base) return ERROR_INVALID_HANDLE;
    auto path = Join(*base, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    std::wstring folded = Fold(*path);
    // Decides the disposition and whether anything is written: opening an existing key does not
    // touch the file. For a new one the search for levels starts behind the base, so "A\B\C" under
    // a root adds the paths ending in A and A\B, then the full path.
    const bool existed = S().keys.count(folded) != 0;
    if (!existed)
    {
        // Every level above exists too.
        for (std::size_t cut = base->size();
             (cut = path->find(L'\\', cut + 1)) != std::wstring::npos;)
            AddKey(path->substr(0, cut));
        AddKey(*path);
        if (LONG r = Save(); r != ERROR_SUCCESS)
        {
            S().keys.erase(folded);
            return r;
        }
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(folded);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // Roots have no entry in handles, so closing one does nothing and needs no lock.
    if (RootName(key)) return ERROR_SUCCESS;
    std::lock_guard lock(S().lock);
    return S().handles.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                    : ERROR_INVALID_HANDLE;
}

LONG RegSetValueEx(HKEY key, const wchar_t* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD byteCount)
{
    // Null data is allowed only with a count of 0, which stores an empty value.
    if (data == nullptr && byteCount != 0) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && byteCount != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(S().lock);
    EnsureLoaded();
    Key* k = KeyOf(key);
    if (!k) return ERROR_INVALID_HANDLE;
    Value v;
    v.name = ValueName(valueName);
    v.type = type;
    if (type == REG_SZ)
    {
        const auto* s = reinterpret_cast<const wchar_t*>(data);
        // Whole characters only: bytes left over after the last full wchar_t are ignored.
        std::size_t n = byteCount / sizeof(wchar_t);
        for (std::size_t i = 0; i < n && s[i] != L'\0'; ++i)
            v.text += s[i];
    }
    else if (byteCount)
        v.bytes.assign(data, data + byteCount);
    std::wstring folded = Fold(v.name);
    std::optional<Value> old;
    // Copied before the overwrite, so that a failed save can restore it; empty when the name is
    // new and must be erased again instead.
    if (auto it = k->values.find(folded); it != k->values.end()) old = it->second;
    k->values[folded] = std::move(v);
    LONG r = Save();
    if (r != ERROR_SUCCESS)
    {
        // Memory and file stay alike.
        if (old)
            k->values[folded] = std::move(*old);
        else
            k->values.erase(folded);
    }
    return r;
}

LONG RegQueryValueEx(HKEY key, const wchar_t* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* byteCount)
{
    if (data && !byteCount) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(S().lock);
    EnsureLoaded();
    Key* k = KeyOf(key);
    if (!k) return ERROR_INVALID_HANDLE;
    auto it = k->values.find(Fold(ValueName(valueName)));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = it->second;
    if (type) *type = v.type;
    // A string counts its terminator: with a 4-byte wchar_t, "COM1" takes (4 + 1) * 4 = 20 bytes.
    const DWORD size = v.type == REG_SZ ? static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t))
                                        : static_cast<DWORD>(v.bytes.size());
    if (!byteCount) return ERROR_SUCCESS;
    // The caller's buffer size must be read before the value's size replaces it. That size is
    // reported even with ERROR_MORE_DATA, so the caller can retry with a larger buffer.
    const DWORD room = *byteCount;
    *byteCount = size;
    if (!data) return ERROR_SUCCESS;
    if (room < size) return ERROR_MORE_DATA;
    if (v.type == REG_SZ)
        std::memcpy(data, v.text.c_str(), size);
    else if (size)
        std::memcpy(data, v.bytes.data(), size);
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, const wchar_t* valueName)
{
    std::lock_guard lock(S().lock);
    EnsureLoaded();
    Key* k = KeyOf(key);
    if (!k) return ERROR_INVALID_HANDLE;
    auto it = k->values.find(Fold(ValueName(valueName)));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    Value old = std::move(it->second);
    k->values.erase(it);
    LONG r = Save();
    // Puts the value back under its folded name, with its original spelling, so memory still
    // matches the file.
    if (r != ERROR_SUCCESS) k->values[Fold(old.name)] = std::move(old);
    return r;
}

namespace platform::registry
{
LONG RegSetString(HKEY key, const wchar_t* valueName, const std::wstring& text)
{
    // The count leaves out the terminator, which RegSetValueEx does not need. Text with a null
    // inside is cut there.
    return RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() * sizeof(wchar_t)));
}

// Asks for the size first, then for the text. The lock is released between the two calls, so a
// value that has grown meanwhile gives nullopt.
std::optional<std::wstring> RegGetString(HKEY key, const wchar_t* valueName)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                        &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call sets size again, so a value that became shorter is cut to its new length
    // before its terminator is dropped.
    text.resize(size / sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

void Reload()
{
    std::lock_guard lock(S().lock);
    S().loaded = false;
    // Keys opened before this give ERROR_INVALID_HANDLE from now on and must be opened again.
    S().handles.clear();
}
} // namespace platform::registry
