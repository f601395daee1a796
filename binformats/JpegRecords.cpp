/*
 * Describes the fixed-layout parts of a JPEG file as records of named fields at byte offsets, and
 * registers them as types. Each declare function builds one record, and jpegRecords() calls them
 * all on first use, registers the results in a set order and keeps a pointer to each. The Marker
 * enum is shared: it is added along with the Section record and named by the JpegFile record,
 * which also takes in the fields of Section and JFIF.
 */
#include "binformats/JpegRecords.h"

#include "platform/runtime/Enum.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Types.h"

#include <utility>

namespace olv::binformats {

namespace {

// A byte cut into two named nibbles, the first naming the low four bits.
void addNibbles(ObjectFields& record, const char* name, const char* low, const char* high, int offset)
{
    // The low nibble comes first: for sampling, a byte 0x21 reads as vert_sampling 1 and
    // horz_sampling 2.
    addBitfields(record, name, offset, "byte", {{low, 4}, {high, 4}});
}

// Marker names in the order their values are added: the frame markers and JPG by value, then
// DHT, DAC, the restarts, SOI to EXP, the application segments, JPG0 to JPG13 and COM.
Ref<Enum> declareMarker()
{
    auto e = make<Enum>("Marker");
    for (int m = 0xC0; m <= 0xCF; ++m) {
        // These two values lie among the frame markers but are tables, so they are left out here
        // and added under their own names below.
        if (m == 0xC4 || m == 0xCC)
            continue;
        e->addValue(m == 0xC8 ? String("JPG") : String::format("SOF%d", m - 0xC0), m);
    }
    e->addValue("DHT", 0xC4);
    e->addValue("DAC", 0xCC);
    for (int n = 0; n < 8; ++n)
        e->addValue(String::format("RST%d", n), 0xD0 + n);
    // The names take consecutive values from 0xD8 (SOI) to 0xDF (EXP), so their order in the list
    // fixes their numbers.
    int value = 0xD8;
    for (const char* name : {"SOI", "EOI", "SOS", "DQT", "DNL", "DRI", "DHP", "EXP"})
        e->addValue(name, value++);
    for (int n = 0; n < 16; ++n)
        e->addValue(String::format("APP%d", n), 0xE0 + n);
    for (int n = 0; n < 14; ++n)
        e->addValue(String::format("JPG%d", n), 0xF0 + n);
    e->addValue("COM", 0xFE);
    return e;
}

// The nine bytes that come after the identifier string; JpegFile places the string itself in a
// field before this record.
Ref<ObjectFields> declareJfif()
{
    auto f = newRecord("Jpeg", "JFIF", 9);
    f->addByte("major_version", 0);
    f->addByte("minor_version", 1);
    f->addByte("density_unit", 2);
    f->addWord("X_density", 3);
    f->addWord("Y_density", 5);
    f->addByte("thumbnail_width", 7);
    f->addByte("thumbnail_height", 8);
    return f;
}

Ref<ObjectFields> declareSection()
{
    auto f = newRecord("Jpeg", "Section", 2);
    // The enum joins the namespace here, so this record has to be declared before JpegFile, which
    // refers to Marker by name.
    f->getNamespace()->addEnum(declareMarker());
    f->addWord("size", 0);
    return f;
}

Ref<ObjectFields> declareAdobe()
{
    auto f = newRecord("Jpeg", "Adobe", 6);
    addNibbles(*f, "version", "minor_version", "major_version", 0);
    f->addWord("flags0", 1);
    f->addWord("flags1", 3);
    // The same offset that isYcc() reads in JpegImage.cpp, where zero means that the components
    // are stored untransformed.
    f->addByte("trans", 5);
    return f;
}

// Only the fixed start of the segment: a Component of 3 bytes follows for each component, so with
// three of them size is 8 + 3 * 3 = 17.
Ref<ObjectFields> declareFrame()
{
    auto f = newRecord("Jpeg", "Frame", 8);
    f->addWord("size", 0);
    f->addByte("precision", 2);
    f->addWord("height", 3);
    f->addWord("width", 5);
    f->addByte("components", 7);
    return f;
}

Ref<ObjectFields> declareComponent()
{
    auto f = newRecord("Jpeg", "Component", 3);
    f->addByte("id", 0);
    addNibbles(*f, "sampling", "vert_sampling", "horz_sampling", 1);
    f->addByte("quant_table_id", 2);
    return f;
}

// Only the start of the segment: the ScanComponent entries follow, then one ScanProgressive, so
// three components give a size of 3 + 3 * 2 + 3 = 12.
Ref<ObjectFields> declareScan()
{
    auto f = newRecord("Jpeg", "Scan", 3);
    f->addWord("size", 0);
    f->addByte("components", 2);
    return f;
}

Ref<ObjectFields> declareScanComponent()
{
    auto f = newRecord("Jpeg", "ScanComponent", 2);
    f->addByte("id", 0);
    addNibbles(*f, "enthropy", "enthropyAC", "enthropyDC", 1);
    return f;
}

Ref<ObjectFields> declareScanProgressive()
{
    auto f = newRecord("Jpeg", "ScanProgressive", 3);
    f->addByte("start", 0);
    f->addByte("end", 1);
    addNibbles(*f, "approximation", "approximationLow", "approximationHigh", 2);
    return f;
}

// Just the leading byte, since the length of the 64 values after it depends on precision: 64 bytes
// for 0, 128 for 1, as JpegQuantTables::add() reads them.
Ref<ObjectFields> declareQuantTable()
{
    auto f = newRecord("Jpeg", "QuantTable", 1);
    addNibbles(*f, "id", "tableId", "precision", 0);
    return f;
}

Ref<ObjectFields> declareHuffmanTable()
{
    auto f = newRecord("Jpeg", "HuffmanTable", 17);
    addNibbles(*f, "id", "tableId", "tableClass", 0);
    // Entry n counts the codes of length n + 1; the sum of the sixteen is the number of symbol
    // bytes that follow the record.
    f->addArray("bit_lengths", "byte", 16, 1);
    return f;
}

Ref<ObjectFields> declareRestartInterval()
{
    auto f = newRecord("Jpeg", "RestartInterval", 4);
    f->addWord("size", 0);
    f->addWord("restart_interval", 2);
    return f;
}

Ref<ObjectFields> declareJpegFile(const ObjectFields& section, ObjectFields* jfif)
{
    auto f = newRecord("Jpeg", "JpegFile", -1);
    f->addByte("marker_1", 0);
    f->addByte("soi_marker", 1);
    f->setEnum("", "Marker");
    f->addByte("marker_2", 2);
    f->addByte("jfif_marker", 3);
    f->setEnum("", "Marker");
    f->addAllFields(section);
    // The string has no fixed length, so what follows it has no constant offset; -1 is passed
    // instead, as it is for the size of the whole record.
    f->addField("id", make<TypeCString>(), -1);
    f->addRecord("jfif", jfif, -1);
    f->addByte("marker_3", -1);
    f->addByte("third_marker", -1);
    f->setEnum("", "Marker");
    return f;
}

} // namespace

const JpegRecords& jpegRecords()
{
    // Made once per process, registered in the order the namespace lists them.
    static const JpegRecords records = [] {
        // Made ahead of the list because declareJpegFile() needs both; the list is evaluated in
        // order, so that call also comes last.
        Ref<ObjectFields> jfif = declareJfif();
        Ref<ObjectFields> section = declareSection();
        const std::pair<Ref<ObjectFields>, ObjectFields * JpegRecords::*> ordered[] = {
            {jfif, &JpegRecords::jfif},
            {section, &JpegRecords::section},
            {declareAdobe(), &JpegRecords::adobe},
            {declareFrame(), &JpegRecords::frame},
            {declareComponent(), &JpegRecords::component},
            {declareScan(), &JpegRecords::scan},
            {declareScanComponent(), &JpegRecords::scanComponent},
            {declareScanProgressive(), &JpegRecords::scanProgressive},
            {declareQuantTable(), &JpegRecords::quantTable},
            {declareHuffmanTable(), &JpegRecords::huffmanTable},
            {declareRestartInterval(), &JpegRecords::restartInterval},
            {declareJpegFile(*section, jfif.get()), &JpegRecords::jpegFile},
        };
        JpegRecords r{};
        for (const auto& [record, slot] : ordered) {
            record->registerTypeRecord();
            // The slots are plain pointers and the list's own references end with this lambda, so
            // the records must be kept alive by their registration.
            r.*slot = record.get();
        }
        return r;
    }();
    return records;
}

// The call is made for its side effect: the first one builds and registers the records, and later
// ones change nothing.
void registerJpegRecords()
{
    jpegRecords();
}

} // namespace olv::binformats
