/*
 * Parses JSON text by recursive descent into a tree of values, and holds the lookup and factory
 * functions of that tree. One position moves forward through the text, and each parse function
 * leaves it just past what it consumed. Any error throws with the line and column of that
 * position, so no partial tree is ever returned. Besides the syntax, it refuses duplicate member
 * names, deep nesting and numbers too large for a double.
 */
#include "board/Json.h"

#include "platform/text/CString.h"

#include <cmath>
#include <cstdlib>

namespace board::json
{
const Value* Value::Find(const std::string& key) const
{
    // A linear search in which the first match wins. The pointer refers into this value, so it
    // must not be used after the value is destroyed or changed.
    for (const auto& [k, v] : m_members)
        if (k == key) return &v;
    return nullptr;
}

Value Value::MakeBool(bool b)
{
    Value v;
    v.m_type = Type::Bool;
    v.m_bool = b;
    return v;
}

Value Value::MakeNumber(double d)
{
    Value v;
    v.m_type = Type::Number;
    v.m_number = d;
    return v;
}

Value Value::MakeString(std::string s)
{
    Value v;
    v.m_type = Type::String;
    v.m_string = std::move(s);
    return v;
}

Value Value::MakeArray(std::vector<Value> a)
{
    Value v;
    v.m_type = Type::Array;
    v.m_array = std::move(a);
    return v;
}

Value Value::MakeObject(std::vector<std::pair<std::string, Value>> m)
{
    Value v;
    v.m_type = Type::Object;
    v.m_members = std::move(m);
    return v;
}

namespace
{
// Deep nesting is refused rather than recursed into without bound.
constexpr int kMaxDepth = 64;

class Parser
{
public:
    explicit Parser(const std::string& text) : m_s(text) {}

    // The outermost value has depth 0. Only white space may follow it, so two values in a row are
    // an error.
    Value Document()
    {
        Value v = ParseValue(0);
        SkipSpace();
        if (m_pos != m_s.size()) Fail("unexpected text after the document");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        int line = 1, col = 1;
        for (std::size_t i = 0; i < m_pos && i < m_s.size(); ++i)
        {
            if (m_s[i] == '\n')
            {
                ++line;
                col = 1;
            }
            else
                ++col;
        }
        throw ParseError("line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                         what);
    }

    void SkipSpace()
    {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t' ||
                                      m_s[m_pos] == '\n' || m_s[m_pos] == '\r'))
            ++m_pos;
    }

    bool Eat(char c)
    {
        // White space is skipped even when the character does not match. That is harmless between
        // tokens, but it makes this unfit for use inside strings or numbers.
        SkipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == c)
        {
            ++m_pos;
            return true;
        }
        return false;
    }

    void Expect(char c)
    {
        if (!Eat(c)) Fail(std::string("expected '") + c + "'");
    }

    Value ParseValue(int depth)
    {
        // Checked on entry for every value, so 64 is the deepest level allowed and an element
        // inside an array at that level fails.
        if (depth > kMaxDepth) Fail("nested too deeply");
        SkipSpace();
        if (m_pos >= m_s.size()) Fail("unexpected end of text");
        // The first character decides the kind of value, so the parser never has to back up.
        char c = m_s[m_pos];
        if (c == '{') return ParseObject(depth);
        if (c == '[') return ParseArray(depth);
        if (c == '"') return Value::MakeString(ParseString());
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber();
        if (Word("true")) return Value::MakeBool(true);
        if (Word("false")) return Value::MakeBool(false);
        if (Word("null")) return Value();
        Fail("unexpected character");
    }

    bool Word(const char* w)
    {
        std::size_t n = std::char_traits<char>::length(w);
        // The comparison also fails when fewer characters remain. It does not check what follows
        // the word, so "truex" matches here and the caller then fails on the x.
        if (m_s.compare(m_pos, n, w) == 0)
        {
            m_pos += n;
            return true;
        }
        return false;
    }

    Value ParseObject(int depth)
    {
        Expect('{');
        std::vector<std::pair<std::string, Value>> members;
        // An empty object is handled first, because the loop below insists on a member.
        if (Eat('}')) return Value::MakeObject(std::move(members));
        do
        {
            SkipSpace();
            // Also checked after each comma, which is how a trailing comma as in {"a":1,} is
            // refused.
            if (m_pos >= m_s.size() || m_s[m_pos] != '"') Fail("expected a member name");
            std::string key = ParseString();
            for (const auto& m : members)
                if (m.first == key) Fail("duplicate member \"" + key + "\"");
            Expect(':');
            members.emplace_back(std::move(key), ParseValue(depth + 1));
        } while (Eat(','));
        Expect('}');
        return Value::MakeObject(std::move(members));
    }

    Value ParseArray(int depth)
    {
        Expect('[');
        std::vector<Value> items;
        if (Eat(']')) return Value::MakeArray(std::move(items));
        do
            items.push_back(ParseValue(depth + 1));
        while (Eat(','));
        Expect(']');
        return Value::MakeArray(std::move(items));
    }

    Value ParseNumber()
    {
        // The extent of the number is checked here first, because strtod alone would also accept
        // forms such as hexadecimal or "inf".
        std::size_t start = m_pos;
        if (m_s[m_pos] == '-') ++m_pos;
        // Returns how many digits were passed, so that "-", "1." and "1e" can be refused for
        // having none.
        auto digits = [&]
        {
            std::size_t d = m_pos;
            while (m_pos < m_s.size() && m_s[m_pos] >= '0' && m_s[m_pos] <= '9')
                ++m_pos;
            return m_pos - d;
        };
        if (digits() == 0) Fail("malformed number");
        if (m_pos < m_s.size() && m_s[m_pos] == '.')
        {
            ++m_pos;
            if (digits() == 0) Fail("malformed number");
        }
        if (m_pos < m_s.size() && (m_s[m_pos] == 'e' || m_s[m_pos] == 'E'))
        {
            ++m_pos;
            if (m_pos < m_s.size() && (m_s[m_pos] == '+' || m_s[m_pos] == '-')) ++m_pos;
            if (digits() == 0) Fail("malformed number");
        }
        double d = std::strtod(m_s.substr(start, m_pos - start).c_str(), nullptr);
        // A value such as 1e999 overflows to infinity in strtod and is refused. One too small to
        // represent is accepted as zero or nearly zero.
        if (!std::isfinite(d)) Fail("number out of range");
        return Value::MakeNumber(d);
    }

    unsigned Hex4()
    {
        // Checked once for all four digits, so the loop can read without testing for the end.
        if (m_pos + 4 > m_s.size()) Fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i)
        {
            char c = m_s[m_pos++];
            // Each digit moves the earlier ones up four bits: 00E9 builds 0, 0, 0xE, 0xE9.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return v;
    }

    static void PutUtf8(std::string& out, unsigned cp)
    {
        out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(cp)));
    }

    std::string ParseString()
    {
        // Callers have already seen the quote at this position, so it is skipped without a check.
        ++m_pos; // opening quote
        std::string out;
        for (;;)
        {
            if (m_pos >= m_s.size()) Fail("unterminated string");
            char c = m_s[m_pos++];
            if (c == '"') return out;
            // The cast keeps bytes from 0x80 up, which may be negative as char, from counting as
            // control characters. They are copied unchanged, so UTF-8 text passes through.
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in string");
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (m_pos >= m_s.size()) Fail("unterminated string");
            char e = m_s[m_pos++];
            switch (e)
            {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            {
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp < 0xDC00)
                {
                    // A high surrogate means something only with a low one, so a second escape
                    // must follow at once.
                    if (!Word("\\u")) Fail("lone surrogate");
                    unsigned lo = Hex4();
                    if (lo < 0xDC00 || lo >= 0xE000) Fail("lone surrogate");
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                else if (cp >= 0xDC00 && cp < 0xE000)
                    Fail("lone surrogate");
                PutUtf8(out, cp);
                break;
            }
            default:
                Fail("bad escape");
            }
        }
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& m_s;
    std::size_t m_pos = 0;
};
} // namespace

Value Parse(const std::string& text)
{
    return Parser(text).Document();
}
} // namespace board::json
