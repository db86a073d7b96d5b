#pragma once
// The kernel debug output as a line sink: stderr by default, captured by tests.
#include <functional>
#include <string>
#include <vector>

namespace platform::debug
{
// Writes one line (without its end of line) to the sink.
void Line(const std::wstring& text);
using Sink = std::function<void(const std::wstring&)>;
// Replaces the sink; an empty function restores stderr.
void SetSink(Sink sink);

// Collects every line while it lives (tests).
class Capture
{
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::wstring> Lines() const;
    bool Contains(const std::wstring& part) const;

private:
    struct Impl;
    Impl* m_impl;
};
} // namespace platform::debug
