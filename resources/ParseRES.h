// Reads compiled Windows resources into trees of resource objects: .res files, cursor and
// icon files, and the resource section of an executable image. Nothing is copied: the
// objects point into the parsed bytes. A value that points outside the bytes, a count they
// cannot hold or a directory met twice leaves an "Error" node and the sound part of the tree.
#pragma once

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>

namespace olv::resources {

class MenuResource;

// A type of a resource section's directory. It reports the ObjectVector class.
class ResourceTypeEntry : public ObjectVector {
public:
    // `name`: the type's name string, for a named type; `nameField` the entry's "Name".
    ResourceTypeEntry(const std::uint8_t* entry, std::optional<String> name, std::uint32_t nameField);
    const std::uint8_t* getEntry() const { return m_entry; }
    // The type number, or -1 for a named type.
    int getTypeValue() const;
    // The name, or the description of the type number.
    String toString() const override;

private:
    const std::uint8_t* m_entry;
    std::optional<String> m_name;
    std::uint32_t m_nameField;
};

// A name of a type of a resource section's directory. It reports the ObjectVector class.
class ResourceNameEntry : public ObjectVector {
public:
    ResourceNameEntry(const std::uint8_t* entry, std::optional<String> name, std::uint32_t nameField,
                      int type);
    const std::uint8_t* getEntry() const { return m_entry; }
    int getTypeValue() const { return m_type; }
    // The id, or -1 for a named resource.
    int getId() const;
    // The name, or the id in decimal.
    String toString() const override;

private:
    const std::uint8_t* m_entry;
    std::optional<String> m_name;
    std::uint32_t m_nameField;
    int m_type;
};

class ParseRES : public Extends<ParseRES, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParseRES";
    // Menus nested deeper than this end with an error.
    static constexpr int kMaxMenuDepth = 16;

    ParseRES();

    // The three file readers need the file as source (setSource). Each answers none when the
    // file does not start as its kind does.
    Ref<ObjectByteArray> parseResFile(const String& name);
    Ref<ObjectByteArray> parseCursorFile(const String& name);
    Ref<ObjectByteArray> parseIconFile(const String& name);
    // Walks the resource directory at `sectionAddress` (a relative virtual address) of an
    // image given by setData, whose first byte is relative virtual address 0, into `root`.
    void parseResourceSection(ObjectVector* root, int sectionAddress);
    // The relative virtual address of the first byte given by setData, for a file whose
    // section stands alone in the data rather than at its place in the image.
    void setFirstAddress(std::uint32_t address) { m_firstAddress = address; }
    // Answers none: the readers above are the entry points.
    Ref<Object> parse(const String& name) override;

    // The objects of one resource, added to the parent, by type number (-1 for a named type);
    // `nameId` is the resource's number, -1 for a named resource.
    static void createResource(ObjectVector* parent, int type, std::uint16_t language, int nameId,
                               std::span<const std::uint8_t> data);

private:
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }
    bool startsWith(std::uint16_t second) const;
    Ref<ObjectByteArray> newRoot(const String& name) const;
    void walkResEntries(ObjectVector* root);
    void walkCursorIconEntries(ObjectVector* root, bool cursor);

    // Section-relative places, checked to lie in the image.
    std::optional<std::span<const std::uint8_t>> sectionBytes(std::uint32_t offset,
                                                              std::uint32_t length) const;
    void walkDirectory(ObjectVector* node, int level, std::uint32_t offset, int type);
    void walkDirectoryEntry(ObjectVector* node, int level, std::span<const std::uint8_t> entry, int type);
    void addDataEntry(ObjectVector* node, int type, std::uint16_t language, std::uint32_t offset);
    std::optional<String> directoryString(ObjectVector* node, std::uint32_t nameField) const;

    std::set<std::uint32_t> m_visited;
    std::uint32_t m_firstAddress = 0;
};

void registerParseRESClass();

} // namespace olv::resources

extern template class olv::ClassRecord<olv::resources::ParseRES>;
