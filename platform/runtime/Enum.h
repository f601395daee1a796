// Enumerations: the named constants of a coded field of a binary record, or the bit masks of
// a flag word.
#pragma once

#include "DataObject.h"

#include <cstdint>
#include <vector>

namespace olv {

// Named constants of a coded field. Two constants may share a value; the first declared
// names it.
class Enum : public Extends<Enum, DataObject> {
public:
    static constexpr const char* s_className = "Enum";
    struct Value {
        String name;
        std::int64_t value;
    };

    Enum() = default;
    explicit Enum(String name) : m_name(std::move(name)) {}

    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    String toString() const override { return m_name; }

    void addValue(String name, std::int64_t value) { m_values.push_back({std::move(name), value}); }
    int getCount() const { return static_cast<int>(m_values.size()); }
    const std::vector<Value>& getValues() const { return m_values; }
    // The name of the first constant with that value, or none.
    const String* findName(std::int64_t value) const;
    // The value of the named constant; false when there is none.
    bool findValue(std::string_view name, std::int64_t& value) const;
    // A flag word read through constants that are bit masks: the names of the masks it holds,
    // joined by "|", with any bits no constant covers in hex at the end.
    String flagsText(std::uint64_t bits) const;

private:
    String m_name;
    std::vector<Value> m_values;
};

} // namespace olv

extern template class olv::ClassRecord<olv::Enum>;
