#pragma once
// Strict reading of a JSON object for the description and the change: every
// member is looked up by name with the type and range it must have, and a
// member nobody asked for is refused, so a typo or a hostile text fails
// whole instead of being half taken. Failures carry the member's path.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace mouse {

struct ReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class ObjectReader
{
public:
    ObjectReader(const nlohmann::json& object, std::string path);
    // Throws unless every member of the object was asked for.
    void finish() const;

    bool has(const char* name) const;
    const nlohmann::json& member(const char* name);  // throws when missing
    std::optional<int64_t> integer(const char* name, int64_t low, int64_t high);
    int64_t requiredInteger(const char* name, int64_t low, int64_t high);
    std::optional<bool> boolean(const char* name);
    std::optional<std::string> text(const char* name, size_t maxBytes);
    const nlohmann::json* array(const char* name, size_t maxItems);  // null when missing
    const nlohmann::json* object(const char* name);                  // null when missing
    std::string path(const char* name) const { return m_path + "." + name; }

private:
    const nlohmann::json& m_object;
    std::string m_path;
    mutable std::set<std::string> m_asked;
};

// An integer element of an array, in range.
int64_t integerAt(const nlohmann::json& value, const std::string& path, int64_t low, int64_t high);
// The index of `text` among `names` (an array of C strings), or a ReadError.
int nameIndex(const nlohmann::json& value, const std::string& path, const char* const* names,
              int count);

}  // namespace mouse
