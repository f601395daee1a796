/*
 * Turns the "CPP", "LINK32", "RSC" and "MTL" lines of a build target into option records and
 * writes the records back as new lines. CppTargetOptions loads one record per tool: readLine
 * offers each switch to the record's reader, and a refused switch is kept by UnknownSwitches in
 * line order. An emitter writes the known switches in its own fixed order and the unknown ones
 * last, either the kept objects or, once the custom options text was edited, what
 * addCustomSwitches parses from it. Readers and emitters share index numbers, so the two sides
 * have to change together.
 */
#include "build/CppOptions.h"

#include "build/SettingsCppCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace olv::build {

namespace {

// The position in this table is the value kept in m_nMachine, so the order matters. Position 0 is
// never written: emitOutputSwitches adds "machine" for indexes above 0 only.
constexpr const char* kMachines[] = {"x86",    "ia64",   "am33",    "arm",       "ebc",       "m32r",
                                     "mips",   "mips16", "mipsfpu", "mipsfpu16", "mipsr41xx", "sh3",
                                     "sh3dsp", "sh4",    "sh5",     "thumb"};
// Positions are the values of m_nSubsystem, with 0 ("console") written as no switch at all. The
// words are the spelling used in the line; subsystemCaption derives the shown form from them.
constexpr const char* kSubsystems[] = {"console",
                                       "native",
                                       "posix",
                                       "windows",
                                       "windowsce",
                                       "efi_application",
                                       "efi_boot_service_driver",
                                       "efi_rom",
                                       "efi_runtime_driver"};
// Runs parallel to kLanguageIds: entry i of both tables describes the same language, and
// m_nLanguage holds that i.
constexpr const char* kLanguageNames[kLanguageCount] = {"English (US)", "French", "German", "Russian",
                                                        "Spanish"};
constexpr int kLanguageIds[kLanguageCount] = {0x409, 0x40c, 0x407, 0x419, 0x40a};

// Copies the words into a heap table that is never released, because machineNames and
// subsystemNames hand out plain references to it for the rest of the run.
const VectorString& tableOf(const char* const* words, std::size_t count)
{
    auto* table = new VectorString;
    // The reference taken here is never given back, so a Ref that a caller makes and drops cannot
    // bring the count to zero and delete the table.
    table->AddRef();
    for (std::size_t i = 0; i < count; ++i)
        table->add(words[i]);
    return *table;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isSwitchStart(char c)
{
    return c == '-' || c == '/';
}

// Tells whether a value would be misread by addCustomSwitches if written bare. An empty value
// would vanish, and one like "-x" or "/x" would be taken for a switch, so both are quoted as well
// as those with blanks or quotes.
bool needsQuotes(const String& value)
{
    if (value.isEmpty() || isSwitchStart(value.charAt(0)))
        return true;
    for (const char c : value.str())
        if (isBlank(c) || c == '"')
            return true;
    return false;
}

// Writes a value so that addCustomSwitches reads the same characters back. A quote inside is
// doubled: the value a"b becomes "a""b", and an empty value becomes "".
void appendValue(StringBuffer& out, const String& value)
{
    if (!needsQuotes(value)) {
        out.append(value);
        return;
    }
    out.append('"');
    for (const char c : value.str()) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// A switch added as it is: the reader's values are not trimmed again.
void addExact(BuildParams& out, const String& name, const String& value)
{
    // The Ref keeps the object alive until it has been added. The cast below is unchecked and
    // relies on shareValue answering a BuildParam with a BuildParam.
    const Ref<Object> shared = shareValue(make<BuildParam>(name, value).get());
    out.add(static_cast<BuildParam*>(shared.get()));
}

// Whether a value comes back as it is from an emitter, which trims what it writes.
bool writtenAsIs(const String& value)
{
    return value.trim() == value;
}

// Appends to a ","-separated list; a value the list could not give back is refused.
bool appendToList(String& list, const String& value)
{
    // A value with a comma, such as "A=1,2", would come back as two entries from forEachEntry, and
    // an empty one would be skipped there. On refusal the list is unchanged, and the readers pass
    // the false on so that the switch stays unknown.
    if (value.isEmpty() || value.indexOf(',') >= 0 || !writtenAsIs(value))
        return false;
    if (!list.isEmpty())
        list += ",";
    list += value;
    return true;
}

// Calls f with each trimmed, non-empty entry of a comma-separated list. "A, ,B" gives "A" and "B";
// an empty list makes one pass over an empty entry and calls nothing.
template <class F>
void forEachEntry(const String& list, F&& f)
{
    int start = 0;
    while (start <= list.length()) {
        int end = list.indexOf(',', start);
        // The last entry has no comma after it and ends with the text. The start then becomes
        // length + 1, which ends the loop.
        if (end < 0)
            end = list.length();
        const String entry = list.substring(start, end).trim();
        if (!entry.isEmpty())
            f(entry);
        start = end + 1;
    }
}

// Writes one switch per entry, so "A,B" under "D" becomes two "D" switches. An empty name gives
// nameless entries, as used for the linker's modules.
void emitList(BuildParams& out, const char* name, const String& list)
{
    forEachEntry(list, [&](const String& entry) { out.addParam(name, entry); });
}

// Adds the switch at a position of a table; an index outside the table adds nothing. Tables may
// hold a null at their default position, so callers test for the default before calling.
void addIndexed(BuildParams& out, const char* const* names, std::size_t count, int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < count)
        out.addSwitch(names[index]);
}

// A decimal number, or a hexadecimal one after "0x".
bool isNumber(const String& text)
{
    const std::string& s = text.str();
    std::size_t at = 0;
    bool hex = false;
    // At least one digit must follow the prefix: "0x" alone fails this test, is checked as decimal
    // and is refused at the "x".
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        at = 2;
        hex = true;
    }
    if (at >= s.size())
        return false;
    // The cast to unsigned char is needed because isdigit and isxdigit are undefined for negative
    // values other than EOF, which a plain char can hold.
    for (; at < s.size(); ++at)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(s[at]))
                  : std::isdigit(static_cast<unsigned char>(s[at]))))
            return false;
    return true;
}

// The first non-BASE "ADD" line of a property name.
int findLine(const BuildTarget& target, const String& name)
{
    for (int i = 0; i < target.getPropertyCount(); ++i) {
        const BuildProperty* line = target.getPropertyAt(i);
        if (line && !line->isBase() && line->getAdd() == 1 && line->getName() == name &&
            asKindOf<BuildParams>(line))
            return i;
    }
    // Callers use -1 for "no such line": store, for one, leaves the linker part alone when it gets
    // it.
    return -1;
}

// Each switch of the line offered to `read`; those not taken kept in order.
template <class F>
void readLine(const BuildTarget& target, const char* tool, UnknownSwitches& record, F&& read)
{
    // Without such a line nothing is read, and the record keeps the values it was created with.
    if (const BuildParams* line = getToolLine(target, tool))
        for (int i = 0; i < line->getParamCount(); ++i)
            if (BuildParam* param = line->getParamAt(i); param && !read(*param))
                record.add(param);
}

// The switches of a letter and one more character ("GX", "W3"; a family of '\0' for the single
// letters "c", "u", "X"): a choice set to a value, or a flag set.
struct LetterSwitch {
    char family;
    char letter;
    // One of the two member pointers is null in each row. setLetter looks at flag first and writes
    // value through choice only when flag is null.
    int CppCompileOptions::*choice;
    int value;
    bool CppCompileOptions::*flag;
};

constexpr LetterSwitch letterChoice(char family, char letter, int CppCompileOptions::*field, int value)
{
    return {family, letter, field, value, nullptr};
}

constexpr LetterSwitch letterFlag(char family, char letter, bool CppCompileOptions::*field)
{
    return {family, letter, nullptr, 0, field};
}

// The only list of letter switches for reading; letters are case-sensitive, so "Zi" and "ZI" are
// different rows. The numbers are positions in the tables of emitCompileSwitches: 'G', '5' stores
// 3, and processors[3] there is "G5". Rows that store the default, such as "GB" or "W1", are
// accepted but write nothing back.
const LetterSwitch kLetterSwitches[] = {
    letterFlag('\0', 'c', &CppCompileOptions::m_bCompileOnly),
    letterFlag('\0', 'u', &CppCompileOptions::m_bUndefineAll),
    letterFlag('\0', 'X', &CppCompileOptions::m_bIgnoreStandardIncludes),
    letterChoice('G', 'B', &CppCompileOptions::m_nProcessor, 0),
    letterChoice('G', '3', &CppCompileOptions::m_nProcessor, 1),
    letterChoice('G', '4', &CppCompileOptions::m_nProcessor, 2),
    letterChoice('G', '5', &CppCompileOptions::m_nProcessor, 3),
    letterChoice('G', '6', &CppCompileOptions::m_nProcessor, 4),
    letterChoice('G', '7', &CppCompileOptions::m_nProcessor, 5),
    letterChoice('G', 'd', &CppCompileOptions::m_nCallingConvention, 0),
    letterChoice('G', 'r', &CppCompileOptions::m_nCallingConvention, 1),
    letterChoice('G', 'z', &CppCompileOptions::m_nCallingConvention, 2),
    letterFlag('G', 'X', &CppCompileOptions::m_bExceptionHandling),
    letterFlag('G', 'R', &CppCompileOptions::m_bRtti),
    letterFlag('G', 'y', &CppCompileOptions::m_bFunctionLevelLinking),
    letterFlag('G', 'f', &CppCompileOptions::m_bEliminateDuplicateStrings),
    letterFlag('G', 'm', &CppCompileOptions::m_bMinimalRebuild),
    letterFlag('G', 'i', &CppCompileOptions::m_bIncrementalCompilation),
    // Level 0 is read too: it is written back as "W0".
    letterChoice('W', '0', &CppCompileOptions::m_nWarningLevel, 0),
    letterChoice('W', '1', &CppCompileOptions::m_nWarningLevel, 1),
    letterChoice('W', '2', &CppCompileOptions::m_nWarningLevel, 2),
    letterChoice('W', '3', &CppCompileOptions::m_nWarningLevel, 3),
    letterChoice('W', '4', &CppCompileOptions::m_nWarningLevel, 4),
    letterChoice('W', '5', &CppCompileOptions::m_nWarningLevel, 5),
    letterFlag('W', 'X', &CppCompileOptions::m_bWarningsAsErrors),
    letterChoice('M', 'L', &CppCompileOptions::m_nRuntimeLibrary, 1),
    letterChoice('M', 'T', &CppCompileOptions::m_nRuntimeLibrary, 2),
    letterChoice('M', 'D', &CppCompileOptions::m_nRuntimeLibrary, 3),
    letterChoice('Z', 'd', &CppCompileOptions::m_nDebugInfo, 1),
    letterChoice('Z', '7', &CppCompileOptions::m_nDebugInfo, 2),
    letterChoice('Z', 'i', &CppCompileOptions::m_nDebugInfo, 3),
    letterChoice('Z', 'I', &CppCompileOptions::m_nDebugInfo, 4),
    letterFlag('Z', 'a', &CppCompileOptions::m_bDisableLanguageExtensions),
    letterChoice('O', 'd', &CppCompileOptions::m_nOptimization, 1),
    letterChoice('O', '1', &CppCompileOptions::m_nOptimization, 2),
    letterChoice('O', '2', &CppCompileOptions::m_nOptimization, 3),
    // The optimizations of "Customize", in the order the record lists them.
    letterFlag('O', 'a', &CppCompileOptions::m_bAssumeNoAliasing),
    letterFlag('O', 'w', &CppCompileOptions::m_bAssumeAliasingAcrossCalls),
    letterFlag('O', 'g', &CppCompileOptions::m_bGlobalOptimization),
    letterFlag('O', 'i', &CppCompileOptions::m_bIntrinsicFunctions),
    letterFlag('O', 'p', &CppCompileOptions::m_bImproveFloatConsistency),
    letterFlag('O', 's', &CppCompileOptions::m_bFavorSmallCode),
    letterFlag('O', 't', &CppCompileOptions::m_bFavorFastCode),
    letterFlag('O', 'y', &CppCompileOptions::m_bFramePointerOmission),
    letterFlag('O', 'x', &CppCompileOptions::m_bFullOptimization),
};

} // namespace

const VectorString& machineNames()
{
    // Built on the first call and shared by all later ones; initialization of a local static is
    // thread-safe.
    static const VectorString& table = tableOf(kMachines, std::size(kMachines));
    return table;
}

const VectorString& subsystemNames()
{
    static const VectorString& table = tableOf(kSubsystems, std::size(kSubsystems));
    return table;
}

// Gives the text to show for a subsystem: index 5 turns "efi_application" into "efi application",
// and index 0 gives "console*", the star marking the default. An index out of range gives an empty
// string.
String subsystemCaption(int index)
{
    if (index < 0 || index >= subsystemNames().size())
        return String();
    const String caption = subsystemNames().get(index).replace('_', ' ');
    return index == 0 ? caption + "*" : caption;
}

const char* languageName(int index)
{
    return index >= 0 && index < kLanguageCount ? kLanguageNames[index] : "";
}

// Pairs with languageName on the same index; 0 is returned when the index is out of range and is
// not the id of a listed language.
int languageId(int index)
{
    return index >= 0 && index < kLanguageCount ? kLanguageIds[index] : 0;
}

// --- The custom options text --------------------------------------------------------------

String customOptionsText(const ObjectGroup& switches)
{
    // Joins the switches with single blanks into text that addCustomSwitches can split again. A
    // nameless parameter is written as a bare word, others as "-name" with the value after it:
    // name "Fo" with value "a b" gives -Fo "a b".
    StringBuffer out(128);
    const int count = switches.size();
    for (int i = 0; i < count; ++i) {
        // Objects of another type are left out of the text.
        const auto* param = asKindOf<BuildParam>(switches.get(i));
        if (!param)
            continue;
        if (out.length() > 0)
            out.append(' ');
        if (param->getName().isEmpty()) {
            appendValue(out, param->getValue());
            continue;
        }
        out.append('-').append(param->getName());
        // The look-ahead matters for a switch without a value in front of a nameless word: "link"
        // followed by the word "foo" is written as -link "" foo, where -link foo would read back
        // as one switch with a value.
        const auto* next = i + 1 < count ? asKindOf<BuildParam>(switches.get(i + 1)) : nullptr;
        // An empty value keeps a following word from becoming this switch's value.
        if (!param->getValue().isEmpty() || (next && next->getName().isEmpty())) {
            out.append(' ');
            appendValue(out, param->getValue());
        }
    }
    return out.toString();
}

// Splits edited text into switches and adds them to the line. A word starting with "-" or "/" is
// held back as pending until the next word shows whether it has a value: -Fo "a b" x /W3 gives
// "Fo" with "a b", the nameless "x", and "W3" without a value.
void addCustomSwitches(const String& text, BuildParams& out)
{
    const std::string& s = text.str();
    std::size_t at = 0;
    std::optional<String> pending;
    while (at < s.size()) {
        while (at < s.size() && isBlank(s[at]))
            ++at;
        if (at >= s.size())
            break;
        // Remembered from the first character, since the quotes themselves are dropped from the
        // piece. It makes "-x" in quotes a value instead of a switch.
        const bool quoted = s[at] == '"';
        std::string piece;
        bool inQuotes = false;
        // Blanks end a word only outside quotes; a quote that is never closed takes the rest of
        // the text into the word.
        while (at < s.size() && (inQuotes || !isBlank(s[at]))) {
            const char c = s[at];
            if (c == '"') {
                // Inside quotes a doubled quote stands for one quote character and does not close
                // them, the reverse of what appendValue writes.
                if (inQuotes && at + 1 < s.size() && s[at + 1] == '"') {
                    piece += '"';
                    at += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++at;
                continue;
            }
            piece += c;
            ++at;
        }
        if (!quoted && !piece.empty() && isSwitchStart(piece[0])) {
            // Two switches in a row: the first one had no value.
            if (pending)
                addExact(out, *pending, String());
            pending = String(piece.substr(1));
        } else if (pending) {
            // An empty quoted piece lands here too. It gives the switch an empty value and clears
            // pending, so the word after it stays nameless.
            addExact(out, *pending, String(piece));
            pending.reset();
        } else {
            addExact(out, String(), String(piece));
        }
    }
    // A switch at the end of the text is still waiting for a value and would be lost without this.
    if (pending)
        addExact(out, *pending, String());
}

bool PreprocessorLists::addIncludeDir(const String& value)
{
    return appendToList(m_strIncludeDirs, value);
}

bool PreprocessorLists::addDefine(const String& value)
{
    return appendToList(m_strDefines, value);
}

bool PreprocessorLists::addUndefine(const String& value)
{
    return appendToList(m_strUndefines, value);
}

UnknownSwitches::UnknownSwitches() : m_unknownSwitches(make<ObjectGroup>()) {}

// Keeps the parameter object of the line itself, not a copy. CppCompileOptions::loadFrom relies on
// this when it compares pointers to restore the order.
void UnknownSwitches::add(BuildParam* param)
{
    m_unknownSwitches->add(Ref<Object>(param));
}

// Makes the text from the switches collected so far, so it has to run after the last add. The
// second copy is the baseline by which emitUnknown and setShownText tell whether the text was
// edited.
void UnknownSwitches::makeText()
{
    m_strCustomOptions = customOptionsText(*m_unknownSwitches);
    m_loadedText = m_strCustomOptions;
}

// Replaces the text by another form of the same switches without counting as an edit: both copies
// change, so emitUnknown still writes the kept objects. A text already edited is left alone.
void UnknownSwitches::setShownText(const String& shown)
{
    if (m_strCustomOptions != m_loadedText)
        return;
    m_strCustomOptions = shown;
    m_loadedText = shown;
}

void UnknownSwitches::emitUnknown(BuildParams& out) const
{
    // Edited text replaces the kept switches as a whole, so clearing it removes them all. Unedited
    // text is not parsed again; the original objects go back in their order.
    if (m_strCustomOptions != m_loadedText) {
        addCustomSwitches(m_strCustomOptions, out);
        return;
    }
    for (const Ref<Object>& object : m_unknownSwitches->items())
        if (auto* param = asKindOf<BuildParam>(object.get()))
            out.add(param);
}

// --- The compiler -------------------------------------------------------------------------

void CppCompileOptions::reset()
{
    // Restores the values for which emitCompileSwitches writes nothing. For most fields that is 0
    // or false; the struct alignment and the warning level have other defaults. File names, lists
    // and unknown switches keep their contents.
    m_nProcessor = 0;
    m_nRuntimeLibrary = 0;
    m_nCallingConvention = 0;
    // Index 3 means 8 bytes, the position of "Zp8" in the alignments table.
    m_nStructAlignment = 3;
    m_bExceptionHandling = m_bRtti = m_bDisableConstructionDisplacements = false;
    m_nWarningLevel = 1;
    m_bWarningsAsErrors = m_bDisableLanguageExtensions = m_bFunctionLevelLinking = false;
    m_bEliminateDuplicateStrings = m_bMinimalRebuild = m_bIncrementalCompilation = false;
    m_bNoLogo = m_bBrowseInfo = false;
    m_nListingType = 0;
    m_bUndefineAll = m_bIgnoreStandardIncludes = false;
    m_nPrecompiledHeaders = m_nInlineExpansion = m_nDebugInfo = m_nOptimization = 0;
    // Each of these letters needs a flag row of family 'O' in kLetterSwitches, since the pointer
    // is used without a null test.
    for (const char c : std::string_view("awgipstyx"))
        *optimizationFlag(c) = false;
    m_bDependencies = m_bCompileOnly = false;
}

// Finds the field behind one optimization letter. The 'O' rows that are choices ("Od", "O1", "O2")
// have no flag and give null, which is how loadFrom tells the two sorts apart.
bool* CppCompileOptions::optimizationFlag(char c)
{
    for (const LetterSwitch& row : kLetterSwitches)
        if (row.family == 'O' && row.letter == c && row.flag)
            return &(this->*row.flag);
    return nullptr;
}

// Applies the matching row of kLetterSwitches. Flags can only be switched on; a choice given twice
// keeps the later value. Without a matching row nothing changes and the switch stays unknown.
bool CppCompileOptions::setLetter(char family, char c)
{
    for (const LetterSwitch& row : kLetterSwitches) {
        if (row.family != family || row.letter != c)
            continue;
        if (row.flag)
            this->*row.flag = true;
        else
            this->*row.choice = row.value;
        return true;
    }
    return false;
}

bool CppCompileOptions::setOb(char c)
{
    // "Ob0" is refused because the emitter has no spelling for level 0 and would drop it.
    if (c != '1' && c != '2')
        return false;
    m_nInlineExpansion = c - '0';
    return true;
}

bool CppCompileOptions::setY(char c, const String& value)
{
    // The numbers are positions in the headers table of emitCompileSwitches. An empty value is
    // accepted there too, so a bare "YX" or "Yu" is a known switch.
    const int kind = c == 'X' ? 1 : c == 'u' ? 2 : c == 'c' ? 3 : 0;
    if (kind == 0 || !writtenAsIs(value))
        return false;
    m_nPrecompiledHeaders = kind;
    m_strThroughHeader = value;
    return true;
}

bool CppCompileOptions::setF(char c, const String& value)
{
    // Only what the emitters write back is taken; "Fo", "Fr" and the others stay as they are.
    if (!writtenAsIs(value))
        return false;
    switch (c) {
    case 'A':
        // The emitter writes "FA" without a value, so one with a value would lose it and stays
        // unknown.
        if (!value.isEmpty())
            return false;
        m_nListingType = 1;
        return true;
    case 'R':
        // "FR" and "FD" may stand without a file name, so a flag records their presence apart from
        // the name.
        m_bBrowseInfo = true;
        m_strBrowseFile = value;
        return true;
    case 'D':
        m_bDependencies = true;
        m_strDependencyFile = value;
        return true;
    default:
        break;
    }
    String* field = c == 'a'   ? &m_strListingFile
                    : c == 'm' ? &m_strMapFile
                    : c == 'p' ? &m_strPchFile
                    : c == 'd' ? &m_strPdbFile
                               : nullptr;
    // These four are written only when their name is not empty. A bare "Fa" or "Fm" would
    // therefore disappear, and stays unknown.
    if (!field || value.isEmpty())
        return false;
    *field = value;
    return true;
}

// Reads a switch without a value, sorted by length first: two characters are settled by the letter
// table, setF or setY, and the longer spellings are matched one by one. False leaves it to the
// unknown switches.
bool CppCompileOptions::readSwitch(const String& text)
{
    const int length = text.length();
    if (length == 0)
        return false;
    if (length == 2) {
        const char c = text.charAt(1);
        if (text.charAt(0) == 'F')
            return setF(c, String());
        if (text.charAt(0) == 'Y')
            return setY(c, String());
        // A first character of '\0' is kept out because that is the family under which the table
        // lists the single letters.
        return text.charAt(0) != '\0' && setLetter(text.charAt(0), c);
    }
    if (length == 1)
        return setLetter('\0', text.charAt(0));
    if (text.startsWith("Ob"))
        return length == 3 && setOb(text.charAt(2));
    // The byte count becomes a position in the alignments table: "Zp16" gives rest "16" and index
    // 4. Other counts, hexadecimal numbers and more than two digits are refused.
    if (text.startsWith("Zp")) {
        const String rest = text.substring(2);
        if (!isNumber(rest) || rest.startsWith("0x"))
            return false;
        const int bytes = std::atoi(rest.c_str());
        const int index = bytes == 1    ? 0
                          : bytes == 2  ? 1
                          : bytes == 4  ? 2
                          : bytes == 8  ? 3
                          : bytes == 16 ? 4
                                        : -1;
        if (index < 0 || rest.length() > 2)
            return false;
        m_nStructAlignment = index;
        return true;
    }
    if (text.charAt(0) == 'M' && length == 3) {
        // The debug variant: "MLd", "MTd", "MDd"; anything else leaves the record as it was.
        const int before = m_nRuntimeLibrary;
        if (text.charAt(2) != 'd' || !setLetter('M', text.charAt(1))) {
            m_nRuntimeLibrary = before;
            return false;
        }
        // The debug variants follow the plain ones in the same order, three places further: "MTd"
        // first stores 2 for "MT", then becomes 5, and runtimes[5] is "MTd".
        m_nRuntimeLibrary += 3;
        return true;
    }
    if (text.startsWith("FA")) {
        const String rest = text.substring(2);
        // Both orders of the two letters mean type 4, which is written back as "FAcs". The plain
        // "FA" has two characters and went to setF.
        const int type = rest == "c" ? 2 : rest == "s" ? 3 : rest == "sc" || rest == "cs" ? 4 : 0;
        if (type == 0)
            return false;
        m_nListingType = type;
        return true;
    }
    if (text.startsWith("vd")) {
        if (length != 3 || (text.charAt(2) != '0' && text.charAt(2) != '1'))
            return false;
        // "vd1" is the default: it clears the flag and writes nothing back.
        m_bDisableConstructionDisplacements = text.charAt(2) == '0';
        return true;
    }
    if (text == "nologo")
        return m_bNoLogo = true;
    return false;
}

// Reads a switch that has a value. Only the lists "D", "I" and "U" and the two-letter "F" and "Y"
// families are known here; anything else stays unknown.
bool CppCompileOptions::readParam(const BuildParam& param)
{
    const String& name = param.getName();
    const String& value = param.getValue();
    if (name.length() == 1) {
        switch (name.charAt(0)) {
        case 'D':
            return addDefine(value);
        case 'I':
            return addIncludeDir(value);
        case 'U':
            return addUndefine(value);
        default:
            return false;
        }
    }
    if (name.length() == 2 && name.charAt(0) == 'F')
        return setF(name.charAt(1), value);
    if (name.length() == 2 && name.charAt(0) == 'Y')
        return setY(name.charAt(1), value);
    return false;
}

// Switches with a value are read for each kind, those without one for kind 0 only; for other kinds
// the latter stay unknown untouched.
void CppCompileOptions::loadFrom(const BuildTarget& target, int kind)
{
    // Optimization flags beside a single optimization switch ("O2 Oy") cannot be written back
    // together: they stay unknown then. Alone they mean "Customize".
    std::vector<BuildParam*> flags;
    readLine(target, "CPP", *this, [&](BuildParam& param) {
        if (!param.getValue().isEmpty())
            return readParam(param);
        if (kind != 0)
            return false;
        const String& name = param.getName();
        // The flag is set at once, but whether it may stay is known only after the whole line, as
        // "O2" can come after "Oy". The parameters are therefore remembered in flags.
        if (name.length() == 2 && name.charAt(0) == 'O' && optimizationFlag(name.charAt(1))) {
            *optimizationFlag(name.charAt(1)) = true;
            flags.push_back(&param);
            return true;
        }
        return readSwitch(name);
    });
    if (!flags.empty() && m_nOptimization != 0) {
        // The flags set while reading are taken back, since the single switch in m_nOptimization
        // wins.
        for (const char c : std::string_view("awgipstyx"))
            *optimizationFlag(c) = false;
        // Back among the unknown switches, in line order.
        auto kept = make<ObjectGroup>();
        const BuildParams* line = getToolLine(target, "CPP");
        // Walks the line again and merges the two ordered sets by pointer; next marks the first
        // unknown switch not met yet. For "O2 Oy Fox", flags holds "Oy" and the unknown group
        // "Fox", and the new group becomes "Oy", "Fox".
        std::size_t next = 0;
        for (int i = 0; line && i < line->getParamCount(); ++i) {
            BuildParam* param = line->getParamAt(i);
            const bool flag = std::find(flags.begin(), flags.end(), param) != flags.end();
            const bool unknown = next < static_cast<std::size_t>(m_unknownSwitches->size()) &&
                                 m_unknownSwitches->get(static_cast<int>(next)) == param;
            if (unknown)
                ++next;
            if (flag || unknown)
                kept->add(Ref<Object>(param));
        }
        m_unknownSwitches = kept;
    } else if (!flags.empty()) {
        // 4 is "Customize": the emitter then writes the single flags instead of an entry of its
        // optimizations table.
        m_nOptimization = 4;
    }
    // Comes last so that the text also covers the flags moved back above.
    makeText();
}

// Adds the switches for all fields that differ from their defaults, in a fixed order that need not
// be that of the line read, and the unknown ones at the end.
void CppCompileOptions::emitCompileSwitches(BuildParams& out) const
{
    if (m_bNoLogo)
        out.addSwitch("nologo");
    if (m_bCompileOnly)
        out.addSwitch("c");
    if (m_bUndefineAll)
        out.addSwitch("u");
    if (m_bIgnoreStandardIncludes)
        out.addSwitch("X");

    static const char* const warnings[] = {"W0", nullptr, "W2", "W3", "W4", "W5"};
    // Level 1 is the default and has a null in the table, so the test must stay in front of
    // addIndexed. The tables below follow the same pattern, each with its null at the default
    // index.
    if (m_nWarningLevel != 1)
        addIndexed(out, warnings, std::size(warnings), m_nWarningLevel);
    if (m_bWarningsAsErrors)
        out.addSwitch("WX");

    static const char* const processors[] = {nullptr, "G3", "G4", "G5", "G6", "G7"};
    if (m_nProcessor != 0)
        addIndexed(out, processors, std::size(processors), m_nProcessor);
    static const char* const conventions[] = {nullptr, "Gr", "Gz"};
    if (m_nCallingConvention != 0)
        addIndexed(out, conventions, std::size(conventions), m_nCallingConvention);
    if (m_bExceptionHandling)
        out.addSwitch("GX");
    if (m_bRtti)
        out.addSwitch("GR");
    if (m_bFunctionLevelLinking)
        out.addSwitch("Gy");
    if (m_bEliminateDuplicateStrings)
        out.addSwitch("Gf");
    if (m_bMinimalRebuild)
        out.addSwitch("Gm");
    if (m_bIncrementalCompilation)
        out.addSwitch("Gi");

    static const char* const alignments[] = {"Zp1", "Zp2", "Zp4", nullptr, "Zp16"};
    if (m_nStructAlignment != 3)
        addIndexed(out, alignments, std::size(alignments), m_nStructAlignment);
    static const char* const debugInfo[] = {nullptr, "Zd", "Z7", "Zi", "ZI"};
    if (m_nDebugInfo != 0)
        addIndexed(out, debugInfo, std::size(debugInfo), m_nDebugInfo);
    if (m_bDisableLanguageExtensions)
        out.addSwitch("Za");
    if (m_bDisableConstructionDisplacements)
        out.addSwitch("vd0");

    static const char* const listings[] = {nullptr, "FA", "FAc", "FAs", "FAcs"};
    if (m_nListingType != 0)
        addIndexed(out, listings, std::size(listings), m_nListingType);
    // Written by the flag, not by the name: an empty m_strBrowseFile still gives a bare "FR".
    if (m_bBrowseInfo)
        out.addParam("FR", m_strBrowseFile);
    if (!m_strPdbFile.isEmpty())
        out.addParam("Fd", m_strPdbFile);
    if (m_bDependencies)
        out.addParam("FD", m_strDependencyFile);
    if (!m_strPchFile.isEmpty())
        out.addParam("Fp", m_strPchFile);
    if (!m_strListingFile.isEmpty())
        out.addParam("Fa", m_strListingFile);
    if (!m_strMapFile.isEmpty())
        out.addParam("Fm", m_strMapFile);

    static const char* const headers[] = {nullptr, "YX", "Yu", "Yc"};
    // The range is tested here because the switch carries a value, which addIndexed cannot pass
    // on.
    if (m_nPrecompiledHeaders > 0 && m_nPrecompiledHeaders < 4)
        out.addParam(headers[m_nPrecompiledHeaders], m_strThroughHeader);

    static const char* const runtimes[] = {nullptr, "ML", "MT", "MD", "MLd", "MTd", "MDd"};
    if (m_nRuntimeLibrary != 0)
        addIndexed(out, runtimes, std::size(runtimes), m_nRuntimeLibrary);

    static const char* const optimizations[] = {nullptr, "Od", "O1", "O2"};
    // Value 4 has no entry in the table and is handled by the loop below.
    if (m_nOptimization > 0 && m_nOptimization < 4)
        addIndexed(out, optimizations, std::size(optimizations), m_nOptimization);
    if (m_nOptimization == 4)
        for (const char c : std::string_view("awgipstyx"))
            if (optimizationFlagSet(c))
                out.addSwitch(String("O") + c);
    static const char* const inlining[] = {nullptr, "Ob1", "Ob2"};
    if (m_nInlineExpansion != 0)
        addIndexed(out, inlining, std::size(inlining), m_nInlineExpansion);

    emitList(out, "D", m_strDefines);
    emitList(out, "U", m_strUndefines);
    emitList(out, "I", m_strIncludeDirs);
    emitUnknown(out);
}

// --- The linker ---------------------------------------------------------------------------

bool CppLinkOptions::takeLinkParam(const BuildParam& param)
{
    // The reader for kinds other than 0. It knows only nameless words, which are modules, and the
    // output file.
    const String& name = param.getName();
    if (name.isEmpty())
        return appendToList(m_strModules, param.getValue());
    // "out" is accepted in any case, but "o" only in lower case, so "O" stays unknown.
    if ((!name.equalsIgnoreCase("out") && name != "o") || param.getValue().isEmpty() ||
        !writtenAsIs(param.getValue()))
        return false;
    m_strOutputFile = param.getValue();
    // The spelling is kept so that emitLinkSwitches writes the file back under the same switch,
    // "o" or "out".
    m_strOutputSwitch = name;
    return true;
}

// The reader for kind 0. Names are compared in lower case, so the case of the switch does not
// matter; values keep theirs.
bool CppLinkOptions::readParam(const BuildParam& param)
{
    const String name = param.getName().toLowerCase();
    const String& value = param.getValue();
    if (name.isEmpty())
        return appendToList(m_strModules, value);
    // A flag with a value ("map:file") would lose the value: it stays unknown.
    bool* flag = name == "debug"     ? &m_bDebugInfo
                 : name == "profile" ? &m_bProfile
                 : name == "map"     ? &m_bMapFile
                 : name == "nologo"  ? &m_bNoLogo
                                     : nullptr;
    if (flag)
        return value.isEmpty() && (*flag = true);
    // The numbers are positions in the outputs table of emitOutputSwitches. If several are given,
    // the last one stays.
    const int output = name == "dll" ? 1 : name == "vxd" ? 2 : name == "lib" ? 3 : 0;
    if (output != 0) {
        if (!value.isEmpty())
            return false;
        m_nOutputType = output;
        return true;
    }
    // Only "yes" can be written back from a bool; "incremental:no" stays unknown so that it is not
    // lost.
    if (name == "incremental")
        return value.equalsIgnoreCase("yes") && (m_bIncremental = true);
    // Without a value it covers all default libraries, with one it names a single library for the
    // list.
    if (name == "nodefaultlib") {
        if (value.isEmpty())
            return m_bIgnoreDefaultLibraries = true;
        return appendToList(m_strIgnoreLibraries, value);
    }
    if (name == "force")
        return appendToList(m_strForceSymbols, value);
    if (name == "libpath")
        return appendToList(m_strLibraryPath, value);
    if (name == "machine" || name == "subsystem") {
        // A word missing from the table is refused and stays unknown. Index 0 is accepted, but as
        // the default it is not written back.
        const int index = (name == "machine" ? machineNames() : subsystemNames()).indexOf(value);
        if (index < 0)
            return false;
        (name == "machine" ? m_nMachine : m_nSubsystem) = index;
        return true;
    }
    String* text = name == "out"     ? &m_strOutputFile
                   : name == "base"  ? &m_strBaseAddress
                   : name == "entry" ? &m_strEntryPoint
                                     : nullptr;
    if (text) {
        if (value.isEmpty() || !writtenAsIs(value))
            return false;
        *text = value;
        return true;
    }
    // For "0x100000,0x1000" the reserve is "0x100000" and the commit "0x1000"; without a comma the
    // commit is empty. The digits are kept as text, so hexadecimal stays hexadecimal.
    if (name == "stack") {
        // The reserve, then after a "," the commit; anything else stays as it was.
        const int comma = value.indexOf(',');
        const String reserve = comma < 0 ? value : value.substring(0, comma);
        const String commit = comma < 0 ? String() : value.substring(comma + 1);
        if (!isNumber(reserve) || (comma >= 0 && !isNumber(commit)))
            return false;
        m_strStackReserve = reserve;
        m_strStackCommit = commit;
        return true;
    }
    if (name == "version") {
        const int comma = value.indexOf(',');
        // "4," is refused because an empty minor part is written without its comma and would come
        // back as "4".
        if (value.isEmpty() || (comma >= 0 && comma + 1 == value.length()) || !writtenAsIs(value))
            return false;
        m_strVersionMajor = comma < 0 ? value : value.substring(0, comma);
        m_strVersionMinor = comma < 0 ? String() : value.substring(comma + 1);
        return true;
    }
    return false;
}

// The directories are properties of the target and not switches of the line, so they are read
// separately and for each kind.
void CppLinkOptions::loadFrom(const BuildTarget& target, int kind)
{
    readLine(target, "LINK32", *this,
             [&](BuildParam& param) { return kind == 0 ? readParam(param) : takeLinkParam(param); });
    loadDirectories(target);
    makeText();
}

void CppLinkOptions::loadDirectories(const BuildTarget& target)
{
    m_strIntermediateDir = target.getPropertyValue("Intermediate_Dir", false);
    m_strOutputLibDir = target.getPropertyValue("OutputLib_Dir", false);
    m_strOutputBinDir = target.getPropertyValue("Output_Dir", false);
    m_strIncludePath = target.getPropertyValue("Include_Path", false);
}

void CppLinkOptions::storeDirectories(BuildTarget& target) const
{
    const std::pair<const char*, const String*> lines[] = {{"Intermediate_Dir", &m_strIntermediateDir},
                                                           {"OutputLib_Dir", &m_strOutputLibDir},
                                                           {"Output_Dir", &m_strOutputBinDir},
                                                           {"Include_Path", &m_strIncludePath}};
    // Only values that differ from the target's are set, so unchanged directories cause no write.
    for (const auto& [name, value] : lines)
        if (target.getPropertyValue(name, false) != *value)
            target.setPropertyValue(name, *value);
}

void CppLinkOptions::emitLinkSwitches(BuildParams& out) const
{
    if (m_bNoLogo)
        out.addSwitch("nologo");
    if (m_bDebugInfo)
        out.addSwitch("debug");
    if (m_bIncremental)
        out.addParam("incremental", "yes");
    if (m_bProfile)
        out.addSwitch("profile");
    if (m_bMapFile)
        out.addSwitch("map");
    if (!m_strOutputFile.isEmpty())
        out.addParam(m_strOutputSwitch, m_strOutputFile);
    // The empty name makes each module a nameless word, the form in which the readers take them.
    emitList(out, "", m_strModules);
    // The bare switch already covers every default library, so the list of single ones is written
    // only without it.
    if (m_bIgnoreDefaultLibraries)
        out.addSwitch("nodefaultlib");
    else
        emitList(out, "nodefaultlib", m_strIgnoreLibraries);
    emitList(out, "force", m_strForceSymbols);
    emitList(out, "libpath", m_strLibraryPath);
    emitOutputSwitches(out);
    emitUnknown(out);
}

void CppLinkOptions::emitOutputSwitches(BuildParams& out) const
{
    static const char* const outputs[] = {nullptr, "dll", "vxd", "lib"};
    if (m_nOutputType != 0)
        addIndexed(out, outputs, std::size(outputs), m_nOutputType);
    // Index 0 is the default and gives no switch; the upper bound guards against a value outside
    // the table.
    if (m_nMachine > 0 && m_nMachine < machineNames().size())
        out.addParam("machine", machineNames().get(m_nMachine));
    if (m_nSubsystem > 0 && m_nSubsystem < subsystemNames().size())
        out.addParam("subsystem", subsystemNames().get(m_nSubsystem));
    if (!m_strBaseAddress.isEmpty())
        out.addParam("base", m_strBaseAddress);
    if (!m_strEntryPoint.isEmpty())
        out.addParam("entry", m_strEntryPoint);
    // The comma is added only for a commit size: "0x100000" alone, or "0x100000,0x1000" with both.
    // The version below is joined in the same way.
    if (!m_strStackReserve.isEmpty() || !m_strStackCommit.isEmpty())
        out.addParam("stack", m_strStackCommit.isEmpty() ? m_strStackReserve
                                                         : m_strStackReserve + "," + m_strStackCommit);
    if (!m_strVersionMajor.isEmpty() || !m_strVersionMinor.isEmpty())
        out.addParam("version", m_strVersionMinor.isEmpty() ? m_strVersionMajor
                                                            : m_strVersionMajor + "," + m_strVersionMinor);
}

// --- The resource compiler ----------------------------------------------------------------

bool CppResourceOptions::setLanguage(const String& text)
{
    // Reads the id as hexadecimal with or without a prefix, so "409" and "0x409" both select index
    // 0. An id missing from kLanguageIds is refused and leaves m_nLanguage as it was.
    String digits = text.trim();
    if (digits.startsWith("0x") || digits.startsWith("0X"))
        digits = digits.substring(2);
    // The prefix is put back only to make isNumber accept hexadecimal digits. After this test
    // strtol meets nothing but digits.
    if (digits.isEmpty() || digits.length() > 8 || !isNumber("0x" + digits))
        return false;
    const long id = std::strtol(digits.c_str(), nullptr, 16);
    for (int i = 0; i < kLanguageCount; ++i)
        if (kLanguageIds[i] == id) {
            m_nLanguage = i;
            return true;
        }
    return false;
}

// The reader for kind 0. "D", "I" and "U" are accepted in both cases and written back in upper
// case; "l" and the flags must be lower case.
bool CppResourceOptions::readParam(const BuildParam& param)
{
    const String& name = param.getName();
    const String& value = param.getValue();
    if (name.length() != 1)
        return false;
    switch (name.charAt(0)) {
    case 'D':
    case 'd':
        return addDefine(value);
    case 'I':
    case 'i':
        return addIncludeDir(value);
    case 'U':
    case 'u':
        return addUndefine(value);
    case 'l':
        return setLanguage(value);
    default:
        break;
    }
    bool* flag = name == "n"   ? &m_bNullTerminate
                 : name == "v" ? &m_bVerbose
                 : name == "w" ? &m_bWarnings
                 : name == "x" ? &m_bIgnoreStandardIncludes
                               : nullptr;
    return flag && value.isEmpty() && (*flag = true);
}

// The reader for the other kinds. The names "-language" and "-include_dir" start with a dash
// because only the first of the two dashes is left out of a name.
bool CppResourceOptions::readGnuParam(const BuildParam& param)
{
    const String& name = param.getName();
    const String& value = param.getValue();
    if (name == "D" || name == "d")
        return addDefine(value);
    if (name == "v")
        return value.isEmpty() && (m_bVerbose = true);
    if (name == "-language")
        return setLanguage(value);
    if (name == "-include_dir")
        return addIncludeDir(value);
    return false;
}

void CppResourceOptions::loadFrom(const BuildTarget& target, int kind)
{
    // Remembered because emitResourceSwitches has to write the spelling that the matching reader
    // understands.
    m_nCompilerType = kind;
    readLine(target, "RSC", *this,
             [&](BuildParam& param) { return kind == 0 ? readParam(param) : readGnuParam(param); });
}

void CppResourceOptions::emitResourceSwitches(BuildParams& out) const
{
    const bool microsoft = m_nCompilerType == 0;
    if (m_bVerbose)
        out.addSwitch("v");
    // These three exist only in the spelling for kind 0; readGnuParam does not know them.
    if (microsoft) {
        if (m_bNullTerminate)
            out.addSwitch("n");
        if (m_bWarnings)
            out.addSwitch("w");
        if (m_bIgnoreStandardIncludes)
            out.addSwitch("x");
    }
    // An index out of range stands for no language and writes nothing. The id is written in
    // hexadecimal, index 1 as "0x40c", which setLanguage reads back.
    if (m_nLanguage >= 0 && m_nLanguage < kLanguageCount) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", static_cast<unsigned>(kLanguageIds[m_nLanguage]));
        out.addParam(microsoft ? "l" : "-language", id);
    }
    emitList(out, "D", m_strDefines);
    emitList(out, "U", m_strUndefines);
    emitList(out, microsoft ? "I" : "-include_dir", m_strIncludeDirs);
    emitUnknown(out);
}

// --- The interface compiler ---------------------------------------------------------------

bool CppMidlOptions::setMidlFlag(const String& text)
{
    // Takes the words without a value, compared with their exact case. The one-letter names are
    // left to readParam, which needs a value for them.
    if (text.length() <= 2)
        return false;
    bool* flag = text == "nologo"        ? &m_bNoLogo
                 : text == "no_def_idir" ? &m_bIgnoreStandardIncludes
                 : text == "mktyplib203" ? &m_bTypeLib
                 : text == "Oicf"        ? &m_bGenerateProxy
                                         : nullptr;
    if (flag)
        return *flag = true;
    // Other words ("win32", "Oif", "char") stay as they are.
    if (text == "mac") {
        // The only environment that is stored; emitMidlSwitches writes "mac" for 1 and nothing for
        // other values.
        m_nEnvironment = 1;
        return true;
    }
    return false;
}

bool CppMidlOptions::readParam(const BuildParam& param)
{
    const String& name = param.getName();
    const String& value = param.getValue();
    if (name.length() == 1) {
        switch (name.charAt(0)) {
        case 'D':
        case 'd':
            return addDefine(value);
        case 'I':
        case 'i':
            return addIncludeDir(value);
        case 'U':
        case 'u':
            return addUndefine(value);
        default:
            break;
        }
    }
    const String lower = name.toLowerCase();
    // File names are matched in any case, unlike the words of setMidlFlag. "header" and "h" share
    // a field, which is written back as "h".
    String* field = lower == "h" || lower == "header" ? &m_strHeaderFile
                    : lower == "cstub"                ? &m_strClientStubFile
                    : lower == "sstub"                ? &m_strServerStubFile
                    : lower == "iid"                  ? &m_strIidFile
                    : lower == "proxy"                ? &m_strProxyFile
                    : lower == "tlb"                  ? &m_strTlbFile
                    : lower == "dlldata"              ? &m_strDllDataFile
                                                      : nullptr;
    // An empty name would not be written by the emitter, so such a switch is refused.
    if (!field || value.isEmpty() || !writtenAsIs(value))
        return false;
    *field = value;
    return true;
}

// Whether a value is present decides the reader, so a word known to setMidlFlag that comes with a
// value goes to readParam and stays unknown.
void CppMidlOptions::loadFrom(const BuildTarget& target)
{
    readLine(target, "MTL", *this, [&](BuildParam& param) {
        return param.getValue().isEmpty() ? setMidlFlag(param.getName()) : readParam(param);
    });
}

void CppMidlOptions::emitMidlSwitches(BuildParams& out) const
{
    if (m_bNoLogo)
        out.addSwitch("nologo");
    if (m_nEnvironment == 1)
        out.addSwitch("mac");
    if (m_bTypeLib)
        out.addSwitch("mktyplib203");
    if (m_bGenerateProxy)
        out.addSwitch("Oicf");
    if (m_bIgnoreStandardIncludes)
        out.addSwitch("no_def_idir");
    emitList(out, "D", m_strDefines);
    emitList(out, "U", m_strUndefines);
    emitList(out, "I", m_strIncludeDirs);
    // The names pair with the fields set in readParam; a new file switch has to be added in both
    // places.
    const std::pair<const char*, const String*> files[] = {
        {"h", &m_strHeaderFile},       {"cstub", &m_strClientStubFile}, {"sstub", &m_strServerStubFile},
        {"iid", &m_strIidFile},        {"proxy", &m_strProxyFile},      {"tlb", &m_strTlbFile},
        {"dlldata", &m_strDllDataFile}};
    for (const auto& [name, value] : files)
        if (!value->isEmpty())
            out.addParam(name, *value);
    emitUnknown(out);
}

// --- A target's records -------------------------------------------------------------------

BuildParams* getToolLine(const BuildTarget& target, const String& tool)
{
    // When the line is missing, findLine passes -1 on to getPropertyAt; callers such as readLine
    // test the result for null.
    return asKindOf<BuildParams>(target.getPropertyAt(findLine(target, tool)));
}

int toolchainKindOf(const BuildTarget& target)
{
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    // Held until the return, because the configuration found belongs to the global settings and is
    // read after the lookup.
    const std::lock_guard guard(settings->lock());
    const CppTarget* configuration = settings->findTarget(target.getConfigName());
    // A target whose configuration is not in the settings counts as the Microsoft kind.
    return configuration ? configuration->m_nCompilerType : kToolchainMicrosoft;
}

CppTargetOptions::CppTargetOptions(BuildTarget* target) : CppTargetOptions(target, toolchainKindOf(*target))
{}

CppTargetOptions::CppTargetOptions(BuildTarget* target, int kind) : m_target(target), m_kind(kind)
{
    load();
}

// Builds new records from the lines as they are now, so edits not yet passed to store are lost. An
// interface compiler record is made for the Microsoft kind only, and store tests for it.
void CppTargetOptions::load()
{
    compile = make<CppCompileOptions>();
    compile->loadFrom(*m_target, m_kind);
    link = make<CppLinkOptions>();
    link->loadFrom(*m_target, m_kind);
    resource = make<CppResourceOptions>();
    resource->loadFrom(*m_target, m_kind);
    if (m_kind == kToolchainMicrosoft) {
        midl = make<CppMidlOptions>();
        midl->loadFrom(*m_target);
    }
}

void CppTargetOptions::store()
{
    // A stored line may be shared with other targets: each edited line is a new one.
    const auto rewrite = [this](const char* tool, const std::function<void(BuildParams&)>& emit) {
        const int index = findLine(*m_target, tool);
        const auto* old = asKindOf<BuildParams>(m_target->getPropertyAt(index));
        // A target without this line gets none: edits to that record are then not written.
        if (!old)
            return;
        // The new line is of the same class as the old one, with a plain BuildParams as fallback
        // when that class cannot create an object.
        Ref<BuildParams> line = ref_cast<BuildParams>(old->getClass()->createObject());
        if (!line)
            line = make<BuildParams>();
        // Name, add value and base mark are carried over; findLine goes by these three and would
        // not find the line again without them.
        line->setHeader(old->getName(), old->getAdd(), old->isBase());
        emit(*line);
        m_target->replaceProperty(index, line.get());
    };
    rewrite("CPP", [this](BuildParams& out) { compile->emitCompileSwitches(out); });
    // The directories are written only together with a linker line; without one they are left as
    // the target has them.
    if (findLine(*m_target, "LINK32") >= 0) {
        rewrite("LINK32", [this](BuildParams& out) { link->emitLinkSwitches(out); });
        link->storeDirectories(*m_target);
    }
    rewrite("RSC", [this](BuildParams& out) { resource->emitResourceSwitches(out); });
    if (midl)
        rewrite("MTL", [this](BuildParams& out) { midl->emitMidlSwitches(out); });
    // Set on every call, even if the new lines equal the old ones. The parent is marked too when
    // it is a BuildC.
    m_target->setModified();
    if (auto* project = asKindOf<BuildC>(m_target->getParent()))
        project->setModified();
}

} // namespace olv::build
