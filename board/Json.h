#pragma once
// A small JSON reader for the board configuration: objects, arrays, strings,
// numbers, true, false and null. Errors carry the line and column.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace board::json
{
class ParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Value
{
public:
    enum class Type
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };

    Value() = default;
    Type type() const { return m_type; }
    bool IsNull() const { return m_type == Type::Null; }
    bool IsBool() const { return m_type == Type::Bool; }
    bool IsNumber() const { return m_type == Type::Number; }
    bool IsString() const { return m_type == Type::String; }
    bool IsArray() const { return m_type == Type::Array; }
    bool IsObject() const { return m_type == Type::Object; }

    bool AsBool() const { return m_bool; }
    double AsNumber() const { return m_number; }
    const std::string& AsString() const { return m_string; }
    const std::vector<Value>& AsArray() const { return m_array; }
    // Members in the order they were written.
    const std::vector<std::pair<std::string, Value>>& Members() const { return m_members; }

    // Member by name, or nullptr (also when this is not an object).
    const Value* Find(const std::string& key) const;

    static Value MakeBool(bool b);
    static Value MakeNumber(double d);
    static Value MakeString(std::string s);
    static Value MakeArray(std::vector<Value> a);
    static Value MakeObject(std::vector<std::pair<std::string, Value>> m);

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_string;
    std::vector<Value> m_array;
    std::vector<std::pair<std::string, Value>> m_members;
};

// Parses a whole document (UTF-8); trailing text other than white space is an error.
Value Parse(const std::string& text);
} // namespace board::json
