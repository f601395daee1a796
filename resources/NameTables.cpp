/*
 * Turns numbers found in resources into readable names: control classes, control styles and
 * languages. Constant tables hold one slot per number and are indexed by masked value less a base,
 * while flag tables are lists tested bit by bit. The fixed tables are function-local statics,
 * built on first use and then shared read-only. controlStyleText picks the tables by class name
 * and joins kind and flags; languageName splits a language id and looks up its two parts. A number
 * without an entry falls back to digits, to a shorter name or to "Unknown", and is not treated as
 * an error.
 */
#include "resources/NameTables.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <utility>

namespace olv::resources {

namespace {

// Kind tables show the constant's own name.
ConstantName kind(std::int32_t value, const char* constant)
{
    return ConstantName(String(), constant, value);
}

// Builds a table whose mask cuts the kind number out of a whole style, so callers need not strip
// the flag bits. The count must exceed the highest value in the rows, or set throws; numbers
// without a row stay absent.
ConstantNameTable kinds(int count, std::uint32_t mask, std::initializer_list<ConstantName> rows)
{
    ConstantNameTable table(count, mask);
    for (const ConstantName& row : rows)
        table.set(row);
    return table;
}

// The low four bits are one number, not flags: style 0x50010003 gives 3, BS_AUTOCHECKBOX. Number
// 10 has no row and 12 to 15 lie past the table, so these show as the style in decimal.
const ConstantNameTable& buttonKinds()
{
    static const ConstantNameTable table =
        kinds(12, 0xF,
              {kind(0, "BS_PUSHBUTTON"), kind(1, "BS_DEFPUSHBUTTON"), kind(2, "BS_CHECKBOX"),
               kind(3, "BS_AUTOCHECKBOX"), kind(4, "BS_RADIOBUTTON"), kind(5, "BS_3STATE"),
               kind(6, "BS_AUTO3STATE"), kind(7, "BS_GROUPBOX"), kind(8, "BS_USERBUTTON"),
               kind(9, "BS_AUTORADIOBUTTON"), kind(11, "BS_OWNERDRAW")});
    return table;
}

// The order of the rows is the order in the output. BS_TEXT is 0 and shares no bit with any style,
// so joinFlagNames never prints it.
const FlagNameTable& buttonFlags()
{
    static const FlagNameTable table = {
        kind(0, "BS_TEXT"),           kind(0x20, "BS_LEFTTEXT"), kind(0x40, "BS_ICON"),
        kind(0x80, "BS_BITMAP"),      kind(0x100, "BS_LEFT"),    kind(0x200, "BS_RIGHT"),
        kind(0x400, "BS_TOP"),        kind(0x800, "BS_BOTTOM"),  kind(0x1000, "BS_PUSHLIKE"),
        kind(0x2000, "BS_MULTILINE"), kind(0x4000, "BS_NOTIFY"), kind(0x8000, "BS_FLAT"),
    };
    return table;
}

// Five bits hold the kind. The rows fill positions 0 to 18; a masked value of 19 to 31 falls
// outside the table and is not found.
const ConstantNameTable& staticKinds()
{
    static const ConstantNameTable table =
        kinds(19, 0x1F,
              {kind(0, "SS_LEFT"), kind(1, "SS_CENTER"), kind(2, "SS_RIGHT"), kind(3, "SS_ICON"),
               kind(4, "SS_BLACKRECT"), kind(5, "SS_GRAYRECT"), kind(6, "SS_WHITERECT"),
               kind(7, "SS_BLACKFRAME"), kind(8, "SS_GRAYFRAME"), kind(9, "SS_WHITEFRAME"),
               kind(10, "SS_USERITEM"), kind(11, "SS_SIMPLE"), kind(12, "SS_LEFTNOWORDWRAP"),
               kind(13, "SS_OWNERDRAW"), kind(14, "SS_BITMAP"), kind(15, "SS_ENHMETAFILE"),
               kind(16, "SS_ETCHEDHORZ"), kind(17, "SS_ETCHEDVERT"), kind(18, "SS_ETCHEDFRAME")});
    return table;
}

// The flags start at 0x80, above the five kind bits, so a kind number cannot be taken for a flag.
const FlagNameTable& staticFlags()
{
    static const FlagNameTable table = {
        kind(0x80, "SS_NOPREFIX"),      kind(0x100, "SS_NOTIFY"),        kind(0x200, "SS_CENTERIMAGE"),
        kind(0x400, "SS_RIGHTJUST"),    kind(0x800, "SS_REALSIZEIMAGE"), kind(0x1000, "SS_SUNKEN"),
        kind(0x4000, "SS_ENDELLIPSIS"), kind(0x8000, "SS_PATHELLIPSIS"),
    };
    return table;
}

// Position 0 has no row, so a style with both low bits clear finds no kind and is shown in
// decimal.
const ConstantNameTable& comboKinds()
{
    static const ConstantNameTable table =
        kinds(4, 3, {kind(1, "CBS_SIMPLE"), kind(2, "CBS_DROPDOWN"), kind(3, "CBS_DROPDOWNLIST")});
    return table;
}

const FlagNameTable& comboFlags()
{
    static const FlagNameTable table = {
        kind(0x10, "CBS_OWNERDRAWFIXED"),
        kind(0x20, "CBS_OWNERDRAWVARIABLE"),
        kind(0x40, "CBS_AUTOHSCROLL"),
        kind(0x80, "CBS_OEMCONVERT"),
        kind(0x100, "CBS_SORT"),
        kind(0x200, "CBS_HASSTRINGS"),
        kind(0x400, "CBS_NOINTEGRALHEIGHT"),
        kind(0x800, "CBS_DISABLENOSCROLL"),
        kind(0x2000, "CBS_UPPERCASE"),
        kind(0x4000, "CBS_LOWERCASE"),
    };
    return table;
}

// Edit controls have no kind table, so the alignment values 1 and 2 are tested as bits like the
// rest. Style 0x50010084 gives "ES_MULTILINE|ES_AUTOHSCROLL"; the window style bits in the upper
// half match no row.
const FlagNameTable& editFlags()
{
    static const FlagNameTable table = {
        kind(0, "ES_LEFT"),
        kind(1, "ES_CENTER"),
        kind(2, "ES_RIGHT"),
        kind(4, "ES_MULTILINE"),
        kind(8, "ES_UPPERCASE"),
        kind(0x10, "ES_LOWERCASE"),
        kind(0x20, "ES_PASSWORD"),
        kind(0x40, "ES_AUTOVSCROLL"),
        kind(0x80, "ES_AUTOHSCROLL"),
        kind(0x100, "ES_NOHIDESEL"),
        kind(0x400, "ES_OEMCONVERT"),
        kind(0x800, "ES_READONLY"),
        kind(0x1000, "ES_WANTRETURN"),
        kind(0x2000, "ES_NUMBER"),
    };
    return table;
}

// The kind's name (the whole style in decimal when no kind has that number), then " - " and
// the flag names when there are any.
String kindAndFlags(const ConstantNameTable& kindTable, const FlagNameTable& flagTable, std::uint32_t style)
{
    // The whole style goes in: the table's mask finds the kind, and the decimal fallback still
    // shows all bits. For a button, 0x50012003 has kind 3 and flag 0x2000, giving "BS_AUTOCHECKBOX
    // - BS_MULTILINE".
    String text = constantName(kindTable, static_cast<std::int32_t>(style));
    const String flags = joinFlagNames(flagTable, style);
    if (!flags.isEmpty())
        text += " - " + flags;
    return text;
}

// One row of the language and sublanguage lists: the number, the constant's name and the name to
// show.
struct Language {
    std::int32_t value;
    const char* key;
    const char* name;
};

// Primary language numbers. They have gaps, such as 0x17 and 0x28, which remain unnamed; each
// value must be below kPositions, or building the table throws.
constexpr Language kLanguages[] = {
    {0x00, "LANG_NEUTRAL", "Neutral"},       {0x01, "LANG_ARABIC", "Arabic"},
    {0x02, "LANG_BULGARIAN", "Bulgarian"},   {0x03, "LANG_CATALAN", "Catalan"},
    {0x04, "LANG_CHINESE", "Chinese"},       {0x05, "LANG_CZECH", "Czech"},
    {0x06, "LANG_DANISH", "Danish"},         {0x07, "LANG_GERMAN", "German"},
    {0x08, "LANG_GREEK", "Greek"},           {0x09, "LANG_ENGLISH", "English"},
    {0x0A, "LANG_SPANISH", "Spanish"},       {0x0B, "LANG_FINNISH", "Finnish"},
    {0x0C, "LANG_FRENCH", "French"},         {0x0D, "LANG_HEBREW", "Hebrew"},
    {0x0E, "LANG_HUNGARIAN", "Hungarian"},   {0x0F, "LANG_ICELANDIC", "Icelandic"},
    {0x10, "LANG_ITALIAN", "Italian"},       {0x11, "LANG_JAPANESE", "Japanese"},
    {0x12, "LANG_KOREAN", "Korean"},         {0x13, "LANG_DUTCH", "Dutch"},
    {0x14, "LANG_NORWEGIAN", "Norwegian"},   {0x15, "LANG_POLISH", "Polish"},
    {0x16, "LANG_PORTUGUESE", "Portuguese"}, {0x18, "LANG_ROMANIAN", "Romanian"},
    {0x19, "LANG_RUSSIAN", "Russian"},       {0x1A, "LANG_SERBIAN", "Serbian"},
    {0x1B, "LANG_SLOVAK", "Slovak"},         {0x1C, "LANG_ALBANIAN", "Albanian"},
    {0x1D, "LANG_SWEDISH", "Swedish"},       {0x1E, "LANG_THAI", "Thai"},
    {0x1F, "LANG_TURKISH", "Turkish"},       {0x20, "LANG_URDU", "Urdu"},
    {0x21, "LANG_INDONESIAN", "Indonesian"}, {0x22, "LANG_UKRAINIAN", "Unkrainian"},
    {0x23, "LANG_BELARUSIAN", "Belarusian"}, {0x24, "LANG_SLOVENIAN", "Slovenian"},
    {0x25, "LANG_ESTONIAN", "Estonian"},     {0x26, "LANG_LATVIAN", "Latvian"},
    {0x27, "LANG_LITHUANIAN", "Lithuanian"}, {0x29, "LANG_FARSI", "Farsi"},
    {0x2A, "LANG_VIETNAMESE", "Vietnamese"}, {0x2B, "LANG_ARMENIAN", "Armenian"},
    {0x2C, "LANG_AZERI", "Azeri"},           {0x2D, "LANG_BASQUE", "Basque"},
    {0x2F, "LANG_MACEDONIAN", "Macedonian"}, {0x36, "LANG_AFRIKAANS", "Afrikaans"},
    {0x37, "LANG_GEORGIAN", "Georgian"},     {0x38, "LANG_FAEROESE", "Faeroese"},
    {0x39, "LANG_HINDI", "Hindi"},           {0x3E, "LANG_MALAY", "Malay"},
    {0x3F, "LANG_KAZAK", "Kazak"},           {0x41, "LANG_SWAHILI", "Swahili"},
    {0x43, "LANG_UZBEK", "Uzbek"},           {0x44, "LANG_TATAR", "Tatar"},
    {0x45, "LANG_BENGALI", "Bengali"},       {0x46, "LANG_PUNJABI", "Punjabi"},
    {0x47, "LANG_GUJARATI", "Gujarati"},     {0x48, "LANG_ORIYA", "Oriya"},
    {0x49, "LANG_TAMIL", "Tamil"},           {0x4A, "LANG_TELUGU", "Telugu"},
    {0x4B, "LANG_KANNADA", "Kannada"},       {0x4C, "LANG_MALAYALAM", "Malayalam"},
    {0x4D, "LANG_ASSAMESE", "Assamese"},     {0x4E, "LANG_MARATHI", "Marathi"},
    {0x4F, "LANG_SANSKRIT", "Sanskrit"},     {0x57, "LANG_KONKANI", "Konkani"},
    {0x58, "LANG_MANIPURI", "Manipuri"},     {0x59, "LANG_SINDHI", "Sindhi"},
    {0x60, "LANG_KASHMIRI", "Kashmiri"},     {0x61, "LANG_NEPALI", "Nepali"},
};

// The numbers must run from 0 without a gap, because sublanguages takes the table's size from the
// count of rows.
constexpr Language kEnglish[] = {
    {0, "SUBLANG_NEUTRAL", "Neutral"},
    {1, "SUBLANG_ENGLISH_US", "USA-Default"},
    {2, "SUBLANG_ENGLISH_UK", "UK"},
    {3, "SUBLANG_ENGLISH_AUS", "Australian"},
    {4, "SUBLANG_ENGLISH_CAN", "Canadian"},
    {5, "SUBLANG_ENGLISH_NZ", "New Zealand"},
    {6, "SUBLANG_ENGLISH_EIRE", "Irish"},
    {7, "SUBLANG_ENGLISH_SOUTH_AFRICA", "South Africa"},
    {8, "SUBLANG_ENGLISH_JAMAICA", "Jamaica"},
    {9, "SUBLANG_ENGLISH_CARIBBEAN", "Caribbean"},
    {10, "SUBLANG_ENGLISH_BELIZE", "Belize"},
    {11, "SUBLANG_ENGLISH_TRINIDAD", "Trinidad"},
    {12, "SUBLANG_ENGLISH_ZIMBABWE", "Zimbabwe"},
    {13, "SUBLANG_ENGLISH_PHILIPPINES", "Philippines"},
};

// Numbered from 0 without gaps, as for English.
constexpr Language kSpanish[] = {
    {0, "SUBLANG_NEUTRAL", "Neutral"},
    {1, "SUBLANG_SPANISH", "Castilian"},
    {2, "SUBLANG_SPANISH_MEXICAN", "Mexican"},
    {3, "SUBLANG_SPANISH_MODERN", "Modern"},
    {4, "SUBLANG_SPANISH_GUATEMALA", "Guatemala"},
    {5, "SUBLANG_SPANISH_COSTA_RICA", "Costa Rica"},
    {6, "SUBLANG_SPANISH_PANAMA", "Panama"},
    {7, "SUBLANG_SPANISH_DOMINICAN_REPUBLIC", "Dominican Republic"},
    {8, "SUBLANG_SPANISH_VENEZUELA", "Venezuela"},
    {9, "SUBLANG_SPANISH_COLOMBIA", "Colombia"},
    {10, "SUBLANG_SPANISH_PERU", "Peru"},
    {11, "SUBLANG_SPANISH_ARGENTINA", "Argentina"},
    {12, "SUBLANG_SPANISH_ECUADOR", "Ecuador"},
    {13, "SUBLANG_SPANISH_CHILE", "Chile"},
    {14, "SUBLANG_SPANISH_URUGUAY", "Uruguay"},
    {15, "SUBLANG_SPANISH_PARAGUAY", "Paraguay"},
    {16, "SUBLANG_SPANISH_BOLIVIA", "Bolivia"},
    {17, "SUBLANG_SPANISH_EL_SALVADOR", "El Salvador"},
    {18, "SUBLANG_SPANISH_HONDURAS", "Honduras"},
    {19, "SUBLANG_SPANISH_NICARAGUA", "Nicaragua"},
    {20, "SUBLANG_SPANISH_PUERTO_RICO", "Puerto Rico"},
};

// The array's length gives the table's size: 14 English rows make positions 0 to 13. A row
// numbered N or higher would make set throw when the languages are first asked for.
template <std::size_t N>
ConstantNameTable sublanguages(const Language (&rows)[N])
{
    ConstantNameTable table(static_cast<int>(N));
    for (const Language& row : rows)
        table.set(ConstantName(row.name, row.key, row.value));
    return table;
}

// Only English and Spanish get a table of sublanguages; for the others the optional stays empty,
// which languageName takes as a sign to show the language alone.
const LanguageNameTable& languages()
{
    static const LanguageNameTable table = [] {
        LanguageNameTable t;
        for (const Language& row : kLanguages) {
            std::optional<ConstantNameTable> sub;
            if (row.value == 0x09)
                sub = sublanguages(kEnglish);
            else if (row.value == 0x0A)
                sub = sublanguages(kSpanish);
            t.set(ConstantName(row.name, row.key, row.value), std::move(sub));
        }
        return t;
    }();
    return table;
}

} // namespace

// A count of zero or less makes an empty table, in which no value is found.
ConstantNameTable::ConstantNameTable(int count, std::uint32_t mask, std::int32_t base)
    : m_entries(static_cast<std::size_t>(count > 0 ? count : 0)), m_mask(mask), m_base(base)
{}

// Stores an entry at its value less the base, replacing one already there, and returns the table
// so that calls can be chained. The mask is not applied here, so an entry whose value has bits
// outside the mask could not be found again.
ConstantNameTable& ConstantNameTable::set(ConstantName entry)
{
    // Computed in 64 bits, so that subtracting the base cannot overflow.
    const std::int64_t position = std::int64_t(entry.value) - m_base;
    if (position < 0 || position >= getCount())
        throw IndexOutOfBoundsException(String::format("constant %s at position %lld of %d",
                                                       entry.key.c_str(), static_cast<long long>(position),
                                                       getCount()));
    m_entries[static_cast<std::size_t>(position)] = std::move(entry);
    return *this;
}

// Gives null both for a position outside the table and for a slot that was never set. The result
// points into the table and must not outlive it.
const ConstantName* ConstantNameTable::find(std::int32_t value) const
{
    // Masking is done unsigned, so a style with its top bit set does not turn negative: with a
    // full mask, -1 becomes 4294967295 and falls past the end.
    const std::int64_t position = std::int64_t(static_cast<std::uint32_t>(value) & m_mask) - m_base;
    if (position < 0 || position >= getCount())
        return nullptr;
    const ConstantName& entry = m_entries[static_cast<std::size_t>(position)];
    return entry.isAbsent() ? nullptr : &entry;
}

FlagNameTable::FlagNameTable(std::initializer_list<ConstantName> entries) : m_entries(entries)
{
    // The limit is checked when a table is built, so one with too many rows throws on its first
    // use.
    if (m_entries.size() > kCapacity)
        throw IllegalArgumentException(String::format("%zu flag names, at most 16", m_entries.size()));
}

// Makes all slots at once, so that a language without a row still has an entry to read.
LanguageNameTable::LanguageNameTable() : m_entries(kPositions) {}

void LanguageNameTable::set(ConstantName name, std::optional<ConstantNameTable> sublanguages)
{
    // The value is used as an index, so both ends are checked before the slot is touched.
    if (name.value < 0 || name.value >= kPositions)
        throw IndexOutOfBoundsException(String::format("language 0x%x", static_cast<unsigned>(name.value)));
    Entry& entry = m_entries[static_cast<std::size_t>(name.value)];
    entry.name = std::move(name);
    entry.sublanguages = std::move(sublanguages);
}

// An unknown value is shown in full and not masked: button style 0x5000000A has kind 10, which has
// no row, and gives "1342177290".
String constantName(const ConstantNameTable& table, std::int32_t value)
{
    if (const ConstantName* entry = table.find(value))
        return entry->name;
    return Integer::toString(value);
}

// For callers that want to leave out an unknown value instead of showing its number, as
// languageName does.
const ConstantName* findConstant(const ConstantNameTable& table, std::int32_t value)
{
    return table.find(value);
}

// Joins the names with "|" in table order, not in order of bits. An entry counts as soon as it
// shares one bit with the value, so entries of 0 are left out, and a value without known bits
// gives an empty text.
String joinFlagNames(const FlagNameTable& table, std::uint32_t value)
{
    StringBuffer out;
    for (const ConstantName& entry : table.entries()) {
        if ((static_cast<std::uint32_t>(entry.value) & value) == 0)
            continue;
        if (out.length() > 0)
            out.append('|');
        out.append(entry.name);
    }
    return out.toString();
}

// The predefined class ordinals start at 0x80, which is the base here, so 0x80 to 0x85 take
// positions 0 to 5. The full mask keeps higher bits, so 0x180 is not mistaken for a button.
const ConstantNameTable& controlClassTable()
{
    static const ConstantNameTable table = [] {
        ConstantNameTable t(6, 0xFFFFFFFFu, 0x80);
        t.set(ConstantName("Button", "PUSHBUTTON", 0x80));
        t.set(ConstantName("Edit", "EDITTEXT", 0x81));
        t.set(ConstantName("Static", "LTEXT", 0x82));
        t.set(ConstantName("List box", "LISTBOX", 0x83));
        t.set(ConstantName("Scroll bar", "SCROLLBAR", 0x84));
        t.set(ConstantName("Combo box", "COMBOBOX", 0x85));
        return t;
    }();
    return table;
}

// Ordinal 0x82 gives "Static"; one outside the table, such as 0x90, gives its decimal number
// "144".
String controlClassName(std::int32_t ordinal)
{
    return constantName(controlClassTable(), ordinal);
}

String standardControlClass(const String& className)
{
    // Windows compares class names without case; the table's names and the registered Win32
    // names (which lack the blank) both count.
    static const std::pair<const char*, const char*> kNames[] = {
        {"Button", "Button"},        {"Edit", "Edit"},           {"Static", "Static"},
        {"List box", "List box"},    {"ListBox", "List box"},    {"Scroll bar", "Scroll bar"},
        {"ScrollBar", "Scroll bar"}, {"Combo box", "Combo box"}, {"ComboBox", "Combo box"},
    };
    // Each accepted spelling leads to the table's name, so "LISTBOX" gives "List box"; a class not
    // listed gives an empty text.
    for (const auto& [name, standard] : kNames)
        if (className.equalsIgnoreCase(name))
            return standard;
    return {};
}

String controlStyleText(const String& className, std::uint32_t style)
{
    if (className == "Button")
        return kindAndFlags(buttonKinds(), buttonFlags(), style);
    // Without a kind in front, an edit control with no known flag gives an empty text.
    if (className == "Edit")
        return joinFlagNames(editFlags(), style);
    // Takes both spellings: the table's name, which a class ordinal yields, and the Win32 name
    // that a template may hold as text.
    if (className == "Combo box" || className == "ComboBox")
        return kindAndFlags(comboKinds(), comboFlags(), style);
    if (className == "Static")
        return kindAndFlags(staticKinds(), staticFlags(), style);
    // Other classes, list boxes and scroll bars included, show the low 16 bits in hex. The upper
    // half holds the general window styles and is dropped: 0x50210103 gives "103".
    return Integer::toHexString(static_cast<int>(style & 0xFFFF));
}

// The low 10 bits are the primary language and the upper 6 the sublanguage. 0x0409 splits into
// 0x09 and 1, "English - USA-Default"; 0x080A into 0x0A and 2, "Spanish - Mexican".
String languageName(std::uint16_t language)
{
    const int primary = language & 0x3FF;
    const int sublanguage = language >> 10;
    // Ten bits reach up to 0x3FF, so the number is checked before it serves as an index.
    if (primary >= LanguageNameTable::kPositions)
        return "Unknown";
    const LanguageNameTable::Entry& entry = languages().at(primary);
    // Languages without a sublanguage table ignore the upper bits: 0x0407 gives "German".
    if (!entry.sublanguages)
        return entry.name.name;
    // A sublanguage number without an entry is not shown; the language's name alone is returned.
    if (const ConstantName* sub = findConstant(*entry.sublanguages, sublanguage))
        return entry.name.name + " - " + sub->name;
    return entry.name.name;
}

} // namespace olv::resources
