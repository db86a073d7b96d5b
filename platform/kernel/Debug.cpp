#include "platform/kernel/Debug.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace platform::debug
{
namespace
{
std::mutex g_sinkLock;
// Never destroyed: detached threads may still use it while the process exits.
std::shared_ptr<const Sink>& SinkSlot() // null: stderr
{
    static auto* sink = new std::shared_ptr<const Sink>;
    return *sink;
}
std::mutex g_stderrLock;

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x110000)
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
        out += '?';
}

void ToStderr(const std::wstring& text)
{
    std::string line;
    line.reserve(text.size() + 1);
    for (wchar_t c : text)
        AppendUtf8(line, static_cast<char32_t>(c));
    line += '\n';
    std::lock_guard lock(g_stderrLock);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::shared_ptr<const Sink> CurrentSink()
{
    std::lock_guard lock(g_sinkLock);
    return SinkSlot();
}

// Installs a sink and returns the one it replaces.
std::shared_ptr<const Sink> Exchange(std::shared_ptr<const Sink> sink)
{
    std::lock_guard lock(g_sinkLock);
    SinkSlot().swap(sink);
    return sink;
}
} // namespace

void Line(const std::wstring& text)
{
    // The sink runs outside the lock so that it may itself write debug lines.
    auto sink = CurrentSink();
    if (sink)
        (*sink)(text);
    else
        ToStderr(text);
}

void SetSink(Sink sink)
{
    Exchange(sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr);
}

struct Capture::Impl
{
    struct Store
    {
        mutable std::mutex lock;
        std::vector<std::wstring> lines;
    };
    std::shared_ptr<Store> store = std::make_shared<Store>();
    std::shared_ptr<const Sink> previous;
};

Capture::Capture() : m_impl(new Impl)
{
    // The sink holds the store by shared pointer: a writer that copied the sink just
    // before this capture ends still writes into live memory.
    auto store = m_impl->store;
    m_impl->previous = Exchange(std::make_shared<const Sink>(
        [store](const std::wstring& text)
        {
            std::lock_guard lock(store->lock);
            store->lines.push_back(text);
        }));
}

Capture::~Capture()
{
    Exchange(m_impl->previous);
    delete m_impl;
}

std::vector<std::wstring> Capture::Lines() const
{
    std::lock_guard lock(m_impl->store->lock);
    return m_impl->store->lines;
}

bool Capture::Contains(const std::wstring& part) const
{
    std::lock_guard lock(m_impl->store->lock);
    for (const auto& line : m_impl->store->lines)
        if (line.find(part) != std::wstring::npos) return true;
    return false;
}
} // namespace platform::debug
