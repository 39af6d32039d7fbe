#include "mouse/json_reading.h"

#include <cstring>

namespace mouse {

ObjectReader::ObjectReader(const nlohmann::json& object, std::string path)
    : m_object(object)
    , m_path(std::move(path))
{
    if (!m_object.is_object())
        throw ReadError(m_path + " is not an object");
}

void ObjectReader::finish() const
{
    for (const auto& item : m_object.items())
        if (!m_asked.count(item.key()))
            throw ReadError(m_path + " has an unknown member \"" + item.key().substr(0, 40) + "\"");
}

bool ObjectReader::has(const char* name) const
{
    m_asked.insert(name);
    return m_object.contains(name);
}

const nlohmann::json& ObjectReader::member(const char* name)
{
    if (!has(name))
        throw ReadError(path(name) + " is missing");
    return m_object.at(name);
}

int64_t integerAt(const nlohmann::json& value, const std::string& path, int64_t low, int64_t high)
{
    if (!value.is_number_integer())
        throw ReadError(path + " is not a whole number");
    // A number beyond 64 bits is stored unsigned; either way it is checked
    // against the range before it is used.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (high < 0 || u > uint64_t(high))
            throw ReadError(path + " is out of range");
        return int64_t(u);
    }
    const int64_t v = value.get<int64_t>();
    if (v < low || v > high)
        throw ReadError(path + " is out of range");
    return v;
}

std::optional<int64_t> ObjectReader::integer(const char* name, int64_t low, int64_t high)
{
    if (!has(name))
        return std::nullopt;
    return integerAt(m_object.at(name), path(name), low, high);
}

int64_t ObjectReader::requiredInteger(const char* name, int64_t low, int64_t high)
{
    return integerAt(member(name), path(name), low, high);
}

std::optional<bool> ObjectReader::boolean(const char* name)
{
    if (!has(name))
        return std::nullopt;
    const nlohmann::json& v = m_object.at(name);
    if (!v.is_boolean())
        throw ReadError(path(name) + " is not true or false");
    return v.get<bool>();
}

std::optional<std::string> ObjectReader::text(const char* name, size_t maxBytes)
{
    if (!has(name))
        return std::nullopt;
    const nlohmann::json& v = m_object.at(name);
    if (!v.is_string())
        throw ReadError(path(name) + " is not a text");
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() > maxBytes || std::memchr(s.data(), 0, s.size()))
        throw ReadError(path(name) + " is too long or holds a NUL");
    return s;
}

const nlohmann::json* ObjectReader::array(const char* name, size_t maxItems)
{
    if (!has(name))
        return nullptr;
    const nlohmann::json& v = m_object.at(name);
    if (!v.is_array())
        throw ReadError(path(name) + " is not a list");
    if (v.size() > maxItems)
        throw ReadError(path(name) + " has too many items");
    return &v;
}

const nlohmann::json* ObjectReader::object(const char* name)
{
    if (!has(name))
        return nullptr;
    const nlohmann::json& v = m_object.at(name);
    if (!v.is_object())
        throw ReadError(path(name) + " is not an object");
    return &v;
}

int nameIndex(const nlohmann::json& value, const std::string& path, const char* const* names,
              int count)
{
    if (!value.is_string())
        throw ReadError(path + " is not a text");
    const std::string& s = value.get_ref<const std::string&>();
    for (int i = 0; i < count; ++i)
        if (names[i][0] && s == names[i])
            return i;
    throw ReadError(path + " names nothing known");
}

}  // namespace mouse
