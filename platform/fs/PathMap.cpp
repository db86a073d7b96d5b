// Device paths onto the data folder: drives, case-insensitive lookup, refusal.
#include "platform/fs/FsInternal.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <vector>

namespace platform::fs
{
namespace
{
// Never destroyed: detached threads may still use it while the process exits.
std::shared_mutex& RootLock()
{
    // Built on the first call; the language makes that initialisation safe when several threads
    // arrive together.
    static auto* lock = new std::shared_mutex;
    return *lock;
}

// Access goes through SetDataRoot and GetDataRoot, which hold RootLock; the reference must not be
// used without it.
std::filesystem::path& Root()
{
    static auto* root = new std::filesystem::path;
    return *root;
}

// The drives of the device, as named in the data folder.
constexpr std::array<const wchar_t*, 3> kDrives = {L"Flash", L"Hard Disk", L"Windows"};

// Folds by fixed ranges, not by the locale, so matching is the same on every host: Q (0x51)
// becomes q (0x71) and 0xC4 becomes 0xE4. 0xD7 is the multiplication sign and has no small form.
wchar_t Fold(wchar_t c)
{
    if (c >= L'A' && c <= L'Z') return c + (L'a' - L'A');
    // Latin-1 capitals, the letters the device's code page adds.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    // Folding maps one character to one character, so different lengths can never be equal, and
    // the loop may index b by the length of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Both slashes separate components, so \Flash/a.txt equals \Flash\a.txt; only a slash at the very
// start is refused, by Resolve.
bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Characters the device refuses in a name.
bool IsBadNameChar(wchar_t c, bool wildcards)
{
    if (c < 0x20) return true;
    // This has to come before the list below, which contains both wildcards.
    if (wildcards && (c == L'*' || c == L'?')) return false;
    return std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos;
}

// The entry itself: a symbolic link is never followed, so it is no folder.
bool Exists(const std::filesystem::path& p, bool* isDir = nullptr)
{
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return false;
    if (isDir) *isDir = S_ISDIR(st.st_mode);
    return true;
}

// The entry of folder named like name, whatever its case; nullopt when none.
std::optional<std::filesystem::path> FindNamed(const std::filesystem::path& folder,
                                               const std::wstring& name)
{
    std::filesystem::path exact = folder / WideToUtf8(name);
    // The exact case wins over other variants and saves reading the folder.
    if (Exists(exact)) return exact;
    // With an error code a folder that cannot be opened gives an empty loop, and so nullopt,
    // instead of an exception.
    std::error_code ec;
    std::optional<std::string> best;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    {
        std::string host = e.path().filename().string();
        // The smallest name in byte order is taken, whatever order the host lists them in: of
        // A.txt and a.TXT it is A.txt.
        if (EqualNoCase(Utf8ToWide(host), name) && (!best || host < *best))
            best = host; // several case variants on the host: take one deterministically
    }
    if (!best) return std::nullopt;
    return folder / *best;
}
} // namespace

void SetDataRoot(const std::filesystem::path& dir)
{
    std::unique_lock lock(RootLock());
    Root() = dir;
}

// Returns a copy, so the caller works on a stable path after the lock is released, even if another
// thread sets a new root.
std::filesystem::path GetDataRoot()
{
    std::shared_lock lock(RootLock());
    return Root();
}

std::optional<std::filesystem::path> Resolve(const wchar_t* devicePath)
{
    return detail::Resolve(devicePath, false);
}

bool MatchesPattern(std::wstring_view name, std::wstring_view pattern)
{
    // "name.*" also matches a name without any extension, as on the device.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
        MatchesPattern(name, pattern.substr(0, pattern.size() - 2)))
        return true;
    // Matches from left to right and remembers only the last star: starP is its place in the
    // pattern, starN the place in the name where the text after it is being tried.
    std::size_t n = 0, p = 0, starP = std::wstring_view::npos, starN = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == L'?' || Fold(pattern[p]) == Fold(name[n])))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == L'*')
        {
            // The star first stands for no characters at all; each later mismatch makes it take
            // one more.
            starP = p++;
            starN = n;
        }
        else if (starP != std::wstring_view::npos)
        {
            // Back to just after the star, one character further on. For ab.txt and *.txt, a and b
            // each fail against the dot, so starN goes from 0 to 2, where .txt matches. Earlier
            // stars need no retry, as the last one can absorb whatever they could.
            p = starP + 1;
            n = ++starN;
        }
        else
            return false;
    }
    // The name is used up, so only stars may remain, as they can match nothing; a question mark
    // left over fails, so a? does not match a.
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

namespace detail
{
// Works in three passes: split into components, refuse bad ones, then walk the folders from the
// data root. The host is not touched before every component has passed, and each refusal sets the
// last error.
std::optional<std::filesystem::path> Resolve(const wchar_t* devicePath, bool wildcardsInLast)
{
    if (devicePath == nullptr || *devicePath == L'\0' || *devicePath == L'/')
    {
        SetLastError(ERROR_INVALID_NAME); // empty, or a host path
        return std::nullopt;
    }
    std::vector<std::wstring> parts;
    std::wstring part;
    for (const wchar_t* p = devicePath;; ++p)
    {
        if (*p == L'\0' || IsSeparator(*p))
        {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
            if (*p == L'\0') break;
        }
        else
            part += *p;
    }
    // The path held separators only, such as a single backslash.
    if (parts.empty())
    {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const std::wstring& c = parts[i];
        bool wild = wildcardsInLast && i + 1 == parts.size();
        if (c == L"." || c == L".." ||
            std::any_of(c.begin(), c.end(), [wild](wchar_t ch) { return IsBadNameChar(ch, wild); }))
        {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
    }
    auto drive = std::find_if(kDrives.begin(), kDrives.end(),
                              [&](const wchar_t* d) { return EqualNoCase(d, parts[0]); });
    // One copy of the root serves the whole walk. It is empty until SetDataRoot has been called,
    // and then no path resolves.
    std::filesystem::path root = GetDataRoot();
    if (drive == kDrives.end() || root.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::filesystem::path cur = root;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const bool last = i + 1 == parts.size();
        // The drive is looked up by its name in kDrives, so \FLASH finds the folder Flash at the
        // first try.
        std::optional<std::filesystem::path> found = FindNamed(cur, i == 0 ? *drive : parts[i]);
        // The last component need not exist: without a match it is appended in the case given,
        // which is how new files and folders get their names.
        if (last) return found ? *found : cur / WideToUtf8(parts[i]);
        bool isDir = false;
        // Exists does not follow links, so a link to a folder counts as no folder and ends the
        // walk.
        if (!found || !Exists(*found, &isDir) || !isDir)
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        cur = *found;
    }
    return cur;
}

std::wstring LastComponent(const wchar_t* devicePath)
{
    std::wstring_view s(devicePath ? devicePath : L"");
    while (!s.empty() && IsSeparator(s.back()))
        s.remove_suffix(1);
    std::size_t cut = s.find_last_of(L"\\/");
    return std::wstring(cut == std::wstring_view::npos ? s : s.substr(cut + 1));
}
} // namespace detail
} // namespace platform::fs
