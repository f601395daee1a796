// Windows numbers as the texts the resource views show: the standard control classes of
// dialog templates, the button, static, combo box and edit styles of a control, and an
// English name for a language id. The tables are built once and never change, so they are
// read from any thread without locks.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace olv::resources {

// One entry of a table: the shown name, the constant's Windows or resource-script name and
// its value. An entry without a key is absent.
struct ConstantName {
    String name;
    String key;
    std::int32_t value = 0;

    ConstantName() = default;
    // An empty name takes the key as the name.
    ConstantName(String shown, String constant, std::int32_t v)
        : name(shown.isEmpty() ? constant : std::move(shown)), key(std::move(constant)), value(v)
    {}
    bool isAbsent() const { return key.isEmpty(); }
};

// Value to name: the entry at position (value & mask) - base.
class ConstantNameTable {
public:
    // `count` positions, each empty until set.
    explicit ConstantNameTable(int count, std::uint32_t mask = 0xFFFFFFFFu, std::int32_t base = 0);
    // Sets the entry at the position its value gives.
    ConstantNameTable& set(ConstantName entry);
    int getCount() const { return static_cast<int>(m_entries.size()); }
    std::int32_t getBase() const { return m_base; }
    // The present entry at the value's position, or none.
    const ConstantName* find(std::int32_t value) const;

private:
    std::vector<ConstantName> m_entries;
    std::uint32_t m_mask;
    std::int32_t m_base;
};

// Bit set to names: up to 16 entries in a fixed order; an entry of value 0 never matches.
class FlagNameTable {
public:
    static constexpr int kCapacity = 16;
    FlagNameTable(std::initializer_list<ConstantName> entries);
    const std::vector<ConstantName>& entries() const { return m_entries; }

private:
    std::vector<ConstantName> m_entries;
};

// Primary language (0 to 0x61) to name, with sub-language names for some.
class LanguageNameTable {
public:
    static constexpr int kPositions = 0x62;
    struct Entry {
        ConstantName name;
        std::optional<ConstantNameTable> sublanguages;
    };
    LanguageNameTable();
    void set(ConstantName name, std::optional<ConstantNameTable> sublanguages = std::nullopt);
    const Entry& at(int primary) const { return m_entries[static_cast<std::size_t>(primary)]; }

private:
    std::vector<Entry> m_entries;
};

// The entry's name, or the value in decimal when the position is outside the table or empty.
String constantName(const ConstantNameTable& table, std::int32_t value);
const ConstantName* findConstant(const ConstantNameTable& table, std::int32_t value);
// The names of the entries sharing a bit with the value, in table order, joined by "|".
String joinFlagNames(const FlagNameTable& table, std::uint32_t value);

// "Button", "Edit", "Static", "List box", "Scroll bar" or "Combo box" for the ordinals 0x80 to
// 0x85 of the predefined classes; any other ordinal in decimal.
String controlClassName(std::int32_t ordinal);
const ConstantNameTable& controlClassTable();
// The table's name of a standard control class named in any case ("BUTTON", "ListBox",
// "combobox", "Scroll bar"), or empty for any other class.
String standardControlClass(const String& className);
// The style of a control as names, by its class name (one of the names above, or
// "ComboBox"): the kind and flags of a button, static or combo box, the flags of an edit
// control, and for any other class the low 16 bits of the style in hexadecimal.
String controlStyleText(const String& className, std::uint32_t style);
// "English - USA-Default" for 0x0409; "Unknown" for a primary language above 0x61.
String languageName(std::uint16_t language);

} // namespace olv::resources
