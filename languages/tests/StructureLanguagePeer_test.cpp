// The structure-definition language against two peers. First, the program's own record
// declarations written as .olv must parse back into the field lists the program registers
// (names, types, flags, counts, enumerations, sizes), each difference listed with its reason.
// Second, gcc compiles the C twin of every corpus file and reports sizeof, offsetof and the
// masks of the bit fields, which must equal the runtime's layout of the parsed records.
#include "languages/tests/LanguageParse.h"
#include "languages/tests/OlvCorpus.h"

#include "archives/CabRecords.h"
#include "archives/DbxRecords.h"
#include "archives/GzipRecords.h"
#include "archives/StgRecords.h"
#include "archives/TarRecords.h"
#include "archives/ZipRecords.h"
#include "binformats/GifRecords.h"
#include "binformats/JpegRecords.h"
#include "binformats/PngRecords.h"
#include "binformats/PsdRecords.h"
#include "binformats/TiffRecords.h"
#include "executables/ExecutableRecords.h"
#include "javaclass/ClassFileRecords.h"
#include "resources/ResRecords.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace olv::languages {
namespace {

using namespace testing;

// The macro has to expand to a string literal, as it is joined with the one after it. The path
// comes from the build, not from the directory the test is started in.
const std::string kCorpusDir = OLV_LANGUAGES_TESTS_DIR "/data/olv";
// Written by hand, one construct each; their C twins are written from them.
const std::vector<const char*> kConstructFiles = {"record",  "namespace",  "enum",     "arrays", "bitfield",
                                                  "padding", "attributes", "comments", "types",  "unknown"};

// Fills the runtime's namespaces with the records that the corpus is written from and compared
// with. The static lets several tests call it while the registrations run once. Some of the calls
// are not named as registrations; they too are made for their effect, and nothing they return is
// kept.
void registerProgramRecords()
{
    static const bool done = [] {
        registerLanguages();
        resources::registerResRecords();
        resources::registerBmpRecords();
        executables::registerExecutableRecordTypes();
        javaclass::registerClassFileRecords();
        binformats::registerPngRecords();
        binformats::registerGifRecords();
        binformats::registerJpegRecords();
        binformats::registerPsdRecords();
        binformats::registerTiffRecords();
        archives::registerZipRecords();
        archives::registerCabRecords();
        archives::gzipRecords();
        archives::registerDbxRecords();
        archives::tarFileHeaderRecord();
        archives::stgRecords();
        return true;
    }();
    (void)done;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, which parseCorpusFile reports.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Ref<codemodel::ObjectFileC> parseCorpusFile(const std::string& name)
{
    const std::string text = readFile(kCorpusDir + "/" + name + ".olv");
    // EXPECT is used because ASSERT needs a function that returns void. An absent file is thus
    // reported by name and the empty text is still parsed.
    EXPECT_FALSE(text.empty()) << name;
    return parseOlv(text, (name + ".olv").c_str());
}

// The corpus files: the program's records, then one file per construct of the language.
std::vector<std::string> corpusFileNames()
{
    std::vector<std::string> names;
    for (const CorpusFile& file : programCorpus())
        names.push_back(file.name);
    for (const char* construct : kConstructFiles)
        names.push_back(construct);
    return names;
}

// Writes the corpus from the records the program registers (run by hand, with
// --gtest_also_run_disabled_tests, when a subsystem's records change).
TEST(StructureLanguagePeer, DISABLED_WriteCorpus)
{
    // The program's records must be registered before the corpus is written, because the writer
    // takes its content from them.
    registerProgramRecords();
    for (const CorpusFile& file : programCorpus()) {
        // The .olv text comes from the registered records, but the C twin is made from the parse
        // of that text. The twin therefore follows what the language could express, and the two
        // files of a pair agree with each other.
        const std::string olv = OlvWriter(file).write();
        std::ofstream(kCorpusDir + "/" + file.name + ".olv", std::ios::binary) << olv;
        const Ref<codemodel::ObjectFileC> parsed = parseOlv(olv);
        std::ofstream(kCorpusDir + "/" + file.name + ".h", std::ios::binary)
            << writeCTwin(file.name, *parsed);
    }
    // For the construct files the .olv text is only read and the header beside it is written anew.
    // A change to one of those texts needs this run as well, or its twin stays behind.
    for (const char* construct : kConstructFiles)
        std::ofstream(kCorpusDir + "/" + construct + ".h", std::ios::binary)
            << writeCTwin(construct, *parseCorpusFile(construct));
}

// What the language cannot say, by the kind of difference each field or record shows.
const std::map<std::string, std::string> kDifferenceReasons = {
    {"selector union", "the language has no selector: the union's record is named instead"},
    {"condition", "a field present only under a condition is written as its inner type"},
    {"ascii octal", "ASCII octal numbers are written as byte arrays of their width"},
    {"file time", "Windows file times are written as long"},
    {"slot count", "a count of slots (class-file constant pools) is written as a plain count"},
    {"flag-word enumeration", "a bit-flag set has no attribute list for its enumeration"},
    {"bit-field enumeration", "a bit field's attribute list is skipped"},
    {"explicit offset", "fields are placed one after another, never at an offset of their own"},
    {"declared size", "a record's size is that of its fields"},
    {"declared variable", "a record of fixed fields has their fixed size"},
    {"constant name", "an enumeration constant named by a word of the language or no name at all"},
    {"padding name", "a padding field takes a plain name only, and \"padding\" is a word of the language"},
};

// The kind of difference between a registered field type and the parsed one: empty when they
// are alike, "mismatch" when no listed reason explains it.
std::string typeDifference(const TypeBase* registered, const TypeBase* parsed)
{
    // Two missing types are alike; one missing type is a mismatch. Past this point both pointers
    // can be read.
    if (!registered || !parsed)
        return registered == parsed ? "" : "mismatch";
    // A union chosen by a selector has to come back as a record of unknown size, -1, whose name
    // ends with the name of the union's definition.
    if (auto* u = dynamic_cast<const TypeUnion*>(registered)) {
        auto* r = dynamic_cast<const TypeRecord*>(parsed);
        return r && r->getSize() == -1 && u->getDefinition() &&
                       r->getName().str().ends_with(u->getDefinition()->getName().str())
                   ? "selector union"
                   : "mismatch";
    }
    // The inner type must match exactly. An inner difference that has a listed reason of its own
    // still makes this a mismatch, since one result cannot carry two reasons.
    if (auto* o = dynamic_cast<const TypeOptional*>(registered))
        return typeDifference(o->getInnerType(), parsed).empty() ? "condition" : "mismatch";
    // Only the width is compared: an octal number of 12 characters must become an array with a
    // count of 12.
    if (dynamic_cast<const TypeAsciiOctal*>(registered)) {
        auto* a = dynamic_cast<const TypeArray*>(parsed);
        return a && a->getCount() == registered->getSize() ? "ascii octal" : "mismatch";
    }
    if (dynamic_cast<const TypeWinNTFiletime*>(registered))
        return parsed->getName() == "long" ? "file time" : "mismatch";
    // The pairs above differ in class on purpose, so they have to be handled before this test.
    // After it both sides are of the same class, which is what makes the static casts below valid.
    if (registered->getClass() != parsed->getClass())
        return "mismatch";
    if (auto* r = dynamic_cast<const TypeRecord*>(registered)) {
        const std::string name = static_cast<const TypeRecord*>(parsed)->getName().str();
        const std::string own = r->getDefinition()->getName().str();
        // The parsed name may be qualified, so "Sample.Header" matches a definition named Header.
        // The dot is part of the comparison, so "MyHeader" does not.
        return name == own || name.ends_with("." + own) ? "" : "mismatch";
    }
    if (auto* a = dynamic_cast<const TypeArray*>(registered)) {
        auto* p = static_cast<const TypeArray*>(parsed);
        // Once the counts agree the result is that of the element types, so a listed difference
        // inside an array keeps its own reason.
        return a->getCount() == p->getCount() ? typeDifference(a->getElementType(), p->getElementType())
                                              : "mismatch";
    }
    if (auto* v = dynamic_cast<const TypeVarArray*>(registered)) {
        auto* p = static_cast<const TypeVarArray*>(parsed);
        // The index of the counting field is compared, not its name.
        if (v->getCountField() != p->getCountField())
            return "mismatch";
        const std::string element = typeDifference(v->getElementType(), p->getElementType());
        // A difference in the element comes before the slot count, as only one kind is returned
        // for a type.
        return !element.empty() ? element : v->countsSlots() ? "slot count" : "";
    }
    if (auto* pad = dynamic_cast<const TypePadding*>(registered))
        return pad->getAlignment() == static_cast<const TypePadding*>(parsed)->getAlignment() ? ""
                                                                                              : "mismatch";
    if (auto* f = dynamic_cast<const TypeFlags*>(registered)) {
        auto* p = static_cast<const TypeFlags*>(parsed);
        if (f->getName() != p->getName() || f->getBitfields().size() != p->getBitfields().size())
            return "mismatch";
        // Names, widths and shifts must all agree. An enumeration on a registered bit field does
        // not stop the comparison; it is remembered and reported once for the whole word, after
        // all the bit fields have been checked.
        bool enumerations = false;
        for (std::size_t i = 0; i < f->getBitfields().size(); ++i) {
            const auto& a = f->getBitfields()[i];
            const auto& b = p->getBitfields()[i];
            if (a.name != b.name || a.width != b.width || a.shift != b.shift)
                return "mismatch";
            enumerations = enumerations || a.enumeration;
        }
        return enumerations ? "bit-field enumeration" : "";
    }
    return registered->getName() == parsed->getName() ? "" : "mismatch";
}

// Gathers the results of one comparison run. A difference ends up either in kinds, where it is
// allowed and printed, or in unexplained, which fails the test.
struct Tally {
    int fields = 0;
    // Fields with no difference of any kind, for the percentage printed at the end.
    int alike = 0;
    std::map<std::string, int> kinds;
    std::vector<std::string> unexplained;

    // The kind must be spelled exactly like a key of kDifferenceReasons to count as explained.
    // Kinds such as "flags" or "field count 3 for 4" are not keys, so they are kept with their
    // place and fail the test.
    void differ(const std::string& where, const std::string& kind)
    {
        if (kDifferenceReasons.count(kind))
            ++kinds[kind];
        else
            unexplained.push_back(where + ": " + kind);
    }
};

// Compares one registered record with its parsed form, field by field and then as a whole, and
// enters the results in the tally. Fields are paired by index, not by name.
void compareRecord(const ObjectFields& registered, const ParsedRecord& parsed, Tally& tally)
{
    const std::string name = parsed.qualified;
    const ObjectFields& fields = *parsed.fields;
    if (registered.isUnion() != fields.isUnion())
        tally.differ(name, "union mismatch");
    // With different counts the pairs would be shifted against each other and each would report a
    // false difference, so the record is left after this one entry.
    if (registered.getFieldCount() != fields.getFieldCount()) {
        tally.differ(name, "field count " + std::to_string(fields.getFieldCount()) + " for " +
                               std::to_string(registered.getFieldCount()));
        return;
    }
    int position = 0; // where the next field starts when fields follow one another
    // Remembered beyond the loop, because fields at offsets of their own also explain a different
    // total size.
    bool explicitOffsets = false;
    for (int i = 0; i < registered.getFieldCount(); ++i) {
        const ClassFieldInfo& r = *registered.getField(i);
        const ClassFieldInfo& p = *fields.getField(i);
        const std::string where = name + "." + r.getName().str();
        ++tally.fields;
        // One field can differ in several ways, and each is entered separately, so the counts by
        // kind may add up to more than the number of differing fields.
        std::vector<std::string> kinds;
        // The missing name is accepted only for a padding field whose registered name is a word of
        // the language and whose parsed name is empty. Other name differences carry the parsed
        // name, which no listed reason matches.
        if (r.getName() != p.getName())
            kinds.push_back(dynamic_cast<const TypePadding*>(r.getType()) && isOlvWord(r.getName().str()) &&
                                    p.getName().isEmpty()
                                ? "padding name"
                                : "name " + p.getName().str());
        if (const std::string kind = typeDifference(r.getType(), p.getType()); !kind.empty())
            kinds.push_back(kind);
        if (r.getFlags() != p.getFlags())
            kinds.push_back("flags");
        // For a flag word an enumeration that is absent on the parsed side is explained; a
        // different name there is not.
        if (r.getEnumName() != p.getEnumName())
            kinds.push_back(dynamic_cast<const TypeFlags*>(r.getType()) && p.getEnumName().isEmpty()
                                ? "flag-word enumeration"
                                : "enumeration " + p.getEnumName().str());
        // Members of a union all start at 0; in other records a field is expected where the one
        // before it ended.
        const int expected = registered.isUnion() ? 0 : position;
        // A negative offset means that none was given. One that merely repeats the natural
        // position is not counted as a difference.
        if (r.getOffset() >= 0 && r.getOffset() != expected) {
            kinds.push_back("explicit offset");
            explicitOffsets = true;
        }
        const int size = r.getType() ? r.getType()->getSize() : -1;
        // A field of unknown size makes the position unknown, and -1 then stays for the rest of
        // the record. Otherwise an offset given by the record wins: at position 4 a field of 2
        // bytes without an offset leads to 6, while one of 4 bytes placed at 8 leads to 12.
        position = position < 0 || size < 0 ? -1 : (r.getOffset() >= 0 ? r.getOffset() : position) + size;
        if (kinds.empty())
            ++tally.alike;
        for (const std::string& kind : kinds)
            tally.differ(where, kind);
    }
    // Sizes can be compared only where both sides have one, so variable records, unions and
    // negative sizes do not count as fixed.
    const bool registeredFixed =
        !registered.isVariableSize() && !registered.isUnion() && registered.getSize() >= 0;
    const bool parsedFixed = !fields.isVariableSize() && !fields.isUnion() && fields.getSize() >= 0;
    // A registered size above the sum of the fields is explained as declared, for example 16 for
    // fields of 14 bytes. A smaller one, 12 for 14, needs explicit offsets to be explained;
    // without them it becomes "size", which has no listed reason.
    if (registeredFixed && parsedFixed && registered.getSize() != fields.getSize())
        tally.differ(name,
                     explicitOffsets || registered.getSize() > fields.getSize() ? "declared size" : "size");
    else if (registeredFixed != parsedFixed)
        tally.differ(name, registeredFixed ? "declared size" : "declared variable");
}

// The enumerations written must hold the runtime's constants in their order.
void compareEnums(const codemodel::ObjectBlock& block, const std::string& ns, Tally& tally)
{
    // Other children of the namespace are passed over. An enumeration that the runtime does not
    // know under this namespace is entered as unexplained.
    for (int i = 0; i < block.getChildCount(); ++i) {
        auto* e = dynamic_cast<const codemodel::EnumC*>(block.getChild(i));
        if (!e)
            continue;
        const Enum* runtime = Namespace::getNamespace(ns)->getEnum(e->getName().view());
        if (!runtime) {
            tally.differ(ns + "." + e->getName().str(), "unknown enumeration");
            continue;
        }
        // Indexes the parsed constants alone. A runtime constant that the language cannot write is
        // passed over without moving it: if the second of three is such a one, the third is
        // compared with parsed constant 1.
        int at = 0;
        for (const Enum::Value& v : runtime->getValues()) {
            if (!isPlainName(v.name.str()) || isOlvWord(v.name.str())) {
                tally.differ(ns + "." + e->getName().str() + "." + v.name.str(), "constant name");
                continue;
            }
            const std::string name = e->getDictionary()->toString(e->getValueName(at)).str();
            const Object* value = e->getValue(at++);
            // Values are compared as text, so the parsed value has to be the plain decimal number.
            // A constant without a value differs.
            if (name != v.name.str() || !value || value->toString().str() != std::to_string(v.value))
                tally.differ(ns + "." + e->getName().str() + "." + v.name.str(), "constant " + name);
        }
        // Parsed constants left over after the runtime's list show up here, since the loop above
        // follows the runtime's list.
        if (at != e->getValueCount())
            tally.differ(ns + "." + e->getName().str(), "constant count");
    }
}

// Each registered record's field list against the one parsed from its .olv text.
TEST(StructureLanguagePeer, ParsedFieldListsAreThoseTheProgramRegisters)
{
    registerProgramRecords();
    Tally tally;
    int records = 0;
    for (const CorpusFile& file : programCorpus()) {
        SCOPED_TRACE(file.name);
        const Ref<codemodel::ObjectFileC> parsed = parseCorpusFile(file.name);
        ASSERT_TRUE(parsed);
        // The parsed records are put under their qualified names, so the order of records in the
        // file does not matter.
        std::map<std::string, ParsedRecord> byName;
        for (ParsedRecord& r : parsedRecords(*parsed))
            byName[r.qualified] = r;
        for (const char* ns : file.namespaces) {
            for (ObjectFields* record : namespaceRecords(ns)) {
                ++records;
                const auto found = byName.find(std::string(ns) + "." + record->getName().str());
                // No listed reason covers a missing record, so this fails the test while the
                // remaining records are still compared.
                if (found == byName.end()) {
                    tally.differ(std::string(ns) + "." + record->getName().str(), "record missing");
                    continue;
                }
                compareRecord(*record, found->second, tally);
            }
            // Enumerations are looked for in the top-level namespace whose name equals the one
            // being checked; other children of the file are passed over.
            for (int i = 0; i < parsed->getChildCount(); ++i)
                if (auto* space = dynamic_cast<codemodel::NamespaceC*>(parsed->getChild(i));
                    space && space->getName() == ns)
                    compareEnums(*space, ns, tally);
        }
    }
    // The verdict comes after all files are compared, so a failure lists the unexplained
    // differences together and not just the first.
    EXPECT_THAT(tally.unexplained, ::testing::IsEmpty());
    // The divisor is at least 1, so an empty tally prints 0.0% and does not divide by zero.
    std::printf("%d records, %d fields, %d alike (%.1f%%)\n", records, tally.fields, tally.alike,
                100.0 * tally.alike / std::max(tally.fields, 1));
    // The lookup by at() cannot fail, because differ() lets only listed kinds into this map.
    for (const auto& [kind, count] : tally.kinds)
        std::printf("  %d x %s: %s\n", count, kind.c_str(), kDifferenceReasons.at(kind).c_str());
    // Without this floor the test would also pass if nothing had been registered and nothing
    // compared.
    EXPECT_GT(records, 150);
}

// The C of one corpus file that prints its twin's layout, "key value" a line, and the same
// lines as the runtime lays out the parsed records.
struct LayoutCheck {
    // One C source file with a single function, print_ and the corpus file's name, which the
    // common main program calls.
    std::string source;
    // The runtime's numbers under the same keys that the C program prints.
    std::map<std::string, std::uint64_t> expected;
};

// Builds both sides in one pass: each call of print adds a line to the C program and the matching
// number to the expected map, so neither can have an entry that the other lacks. The corpus name
// becomes part of a C function name and must be valid there.
LayoutCheck layoutCheck(const std::string& name, const codemodel::ObjectFileC& file)
{
    // Stands in as the data of each record, so that the runtime's reader can be asked for padding
    // and sizes. Offsets are added to its start, so a record has to fit into this one megabyte.
    // Being static, it is allocated once for all files.
    static const std::vector<std::uint8_t> zeros(1 << 20);
    LayoutCheck check;
    std::string& c = check.source;
    c = "#include <stddef.h>\n#include <stdio.h>\n#include <string.h>\n#include \"" + kCorpusDir + "/" +
        name + ".h\"\n\nvoid print_" + name + "(void)\n{\n";
    // Takes the key, the C expression that gcc evaluates and the runtime's number. The cast makes
    // the argument fit %llu whatever type the expression has.
    const auto print = [&](const std::string& key, const std::string& value, std::uint64_t expected) {
        c += "    printf(\"" + key + " %llu\\n\", (unsigned long long)(" + value + "));\n";
        check.expected[key] = expected;
    };
    for (const ParsedRecord& r : parsedRecords(file)) {
        const ObjectFields& fields = *r.fields;
        const std::string type = (fields.isUnion() ? "union " : "struct ") + r.cName;
        const CLayout layout = cLayout(fields);
        const std::vector<std::string> names = cFieldNames(fields);
        const RecordData data(zeros, false);
        // gcc rounds a struct with an aligned member up to that alignment, where the runtime
        // stops after the last field: such a size is compared only when padding ends the record.
        const int count = fields.getFieldCount();
        // Tells whether the record's last field is padding; the count is tested first, so an empty
        // record does not ask for field -1.
        const bool endsPadded =
            count > 0 && dynamic_cast<const TypePadding*>(fields.getField(count - 1)->getType());
        bool aligned = false;
        std::uint64_t offset = 0;
        for (int i = 0; i < layout.fields; ++i) {
            const TypeBase& t = *fields.getField(i)->getType();
            const std::string& field = names[static_cast<std::size_t>(i)];
            if (dynamic_cast<const TypePadding*>(&t)) {
                // The empty member sits where the padding ends.
                const RecordFrame frame{fields, zeros.data(), 0, {}};
                // What the reader returns for the padding is added to the offset. With 6 bytes
                // before a padding of 4 it must be 2, so the member is expected at 8. The frame
                // starts at the same address as the buffer, which makes the alignment relative to
                // the start of the record.
                offset +=
                    RecordReader::readValue(t, data, frame, zeros.data() + offset, {}, nullptr, nullptr);
                aligned = true;
            }
            // Members of a union are expected at 0, although the running offset is still advanced
            // below.
            print(r.cName + "." + field + " offset", "offsetof(" + type + ", " + field + ")",
                  fields.isUnion() ? 0 : offset);
            if (auto* flags = dynamic_cast<const TypeFlags*>(&t))
                for (std::size_t b = 0; b < flags->getBitfields().size(); ++b) {
                    const std::string bit = flags->getBitfields()[b].name.str();
                    // A bit field named like a C keyword gets an underscore after it, which must
                    // agree with the name used in the twin.
                    const std::string member = isCKeyword(bit) ? bit + "_" : bit;
                    // The word is cleared and one bit field is set to -1, which sets all of its
                    // bits, so reading the whole word back gives its mask. If a field of 3 bits
                    // comes first from the low end and one of 1 bit follows, the masks are 7 and
                    // 8. The braces give each x a scope of its own.
                    c += "    {\n        " + type + " x;\n        memset(&x, 0, sizeof x);\n        x." +
                         field + ".bits." + member + " = -1;\n";
                    // The runtime's side of the same step: bit field b is set to all ones in a
                    // word of 0.
                    print(r.cName + "." + field + "." + member + " mask", "x." + field + ".value",
                          flags->setBits(0, static_cast<int>(b), ~0u));
                    c += "    }\n";
                }
            // An unknown size of -1 must count as 0 here; cast to unsigned it would move the
            // offset back by one.
            offset += static_cast<std::uint64_t>(std::max(t.getSize(), 0));
        }
        // The size is compared when the layout covers the whole record and gcc's rounding cannot
        // make a difference.
        if (layout.whole() && (!aligned || endsPadded))
            print(r.cName + " size", "sizeof(" + type + ")",
                  RecordReader::readRecord(fields, data, zeros.data(), nullptr));
    }
    c += "}\n";
    return check;
}

// gcc lays out every corpus file's C twin; the runtime's layout of the parsed records is the same.
TEST(StructureLanguagePeer, RuntimeLayoutIsGccs)
{
    // The program's records are not needed here, as the layouts come from the corpus texts.
    registerLanguages();
    olv::testing::TempDir dir;
    std::map<std::string, std::uint64_t> expected;
    // Warnings are switched off for the generated sources. The output name "layout" must agree
    // with the program that is started further down.
    std::vector<std::string> command{"gcc", "-std=gnu11", "-w", "-o", "layout"};
    std::string main = "#include <stdio.h>\n";
    std::string calls;
    // Each corpus file becomes a source file of its own, so records of the same name in two twins
    // do not clash in the compiler.
    for (const std::string& name : corpusFileNames()) {
        const Ref<codemodel::ObjectFileC> parsed = parseCorpusFile(name);
        ASSERT_TRUE(parsed) << name;
        const LayoutCheck check = layoutCheck(name, *parsed);
        // insert keeps the value already there, so a key that occurs in two files is compared
        // once. Keys start with the record's C name, which should therefore differ from file to
        // file.
        expected.insert(check.expected.begin(), check.expected.end());
        dir.write(String(name + ".c"), String(check.source));
        command.push_back(name + ".c");
        main += "void print_" + name + "(void);\n";
        calls += "    print_" + name + "();\n";
    }
    // The declarations gathered in main come first and the calls go into the body, in the order of
    // the corpus files.
    dir.write("main.c", String(main + "\nint main(void)\n{\n" + calls + "    return 0;\n}\n"));
    command.push_back("main.c");
    // gcc runs inside the temporary directory, so the bare file names in the command refer to the
    // sources just written.
    olv::testing::runPeer(command, dir.path().str());
    std::istringstream lines(olv::testing::runPeer({dir.path("layout").str()}).out);
    std::map<std::string, std::uint64_t> gcc;
    for (std::string line; std::getline(lines, line);) {
        // The last space is the divider, because the key contains one itself: "Header.magic offset
        // 0" splits into "Header.magic offset" and 0.
        const std::size_t space = line.rfind(' ');
        gcc[line.substr(0, space)] = std::stoull(line.substr(space + 1));
    }
    // The loop below starts from the runtime's keys; this count also catches a key that gcc's
    // program alone has printed.
    EXPECT_EQ(gcc.size(), expected.size());
    int differing = 0;
    for (const auto& [key, value] : expected) {
        const auto found = gcc.find(key);
        EXPECT_TRUE(found != gcc.end() && found->second == value)
            << key << ": runtime " << value << ", gcc "
            << (found == gcc.end() ? "none" : std::to_string(found->second));
        // The comparison gives 0 or 1, so the sum is the number of differing entries; a key absent
        // from gcc's output counts as one.
        differing += found == gcc.end() || found->second != value;
    }
    std::printf("%zu sizes, offsets and masks compared, %d differ\n", expected.size(), differing);
}

} // namespace
} // namespace olv::languages
