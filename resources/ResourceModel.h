// One object per compiled Windows resource, as the tree viewers show it: a label, properties
// and, for dialogs, menus, string tables and message tables, children. The objects point into
// bytes that their parse owns; a resource of the program's own module finds its bytes there.
// Every walk over resource bytes stays inside them: what does not fit shows as an "Error".
#pragma once

#include "resources/DialogTemplateReader.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Streams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace olv {
class CodeModule;
}

namespace olv::resources {

// The description of a resource type number, "Unknown" outside 0 to 23.
String resourceTypeDescription(int type);

class ResourceSet : public Extends<ResourceSet, ObjectVector> {
public:
    static constexpr const char* s_className = "ResourceSet";
    using Extends::Extends;
};

class ResourceTypes : public Extends<ResourceTypes, ResourceSet> {
public:
    static constexpr const char* s_className = "ResourceTypes";
    String toString() const override { return "Resources"; }
};

class ResourceType : public Extends<ResourceType, ResourceSet> {
public:
    static constexpr const char* s_className = "ResourceType";
    ResourceType() = default;
    explicit ResourceType(int type) : m_type(type) {}
    int getType() const { return m_type; }
    String toString() const override { return resourceTypeDescription(m_type); }

private:
    int m_type = 0;
};

class ResourceCustomType : public Extends<ResourceCustomType, ResourceSet> {
public:
    static constexpr const char* s_className = "ResourceCustomType";
    using Extends::Extends;
};

class ResourceName : public Extends<ResourceName, ResourceSet> {
public:
    static constexpr const char* s_className = "ResourceName";
    using Extends::Extends;
};

// The viewers show a name and a value for these.
class ResourceBase : public Extends<ResourceBase, ObjectProp> {
public:
    static constexpr const char* s_className = "ResourceBase";
    using Extends::Extends;
};

class ResourceProperty : public Extends<ResourceProperty, ResourceBase> {
public:
    static constexpr const char* s_className = "ResourceProperty";
    ResourceProperty() = default;
    ResourceProperty(String name, String value) : Extends(std::move(name)), m_value(std::move(value)) {}
    // A text of the resource: `value` shows it, `raw` is the text itself.
    ResourceProperty(String name, String value, std::u16string raw)
        : Extends(std::move(name)), m_value(std::move(value)), m_raw(std::move(raw))
    {}
    const String& getValue() const { return m_value; }
    String getValueText() const override { return m_value; }
    // The text exactly as the resource holds it, for a string or a message; none otherwise.
    const std::optional<std::u16string>& getRawText() const { return m_raw; }

private:
    String m_value;
    std::optional<std::u16string> m_raw;
};

class ResourceObject : public Extends<ResourceObject, ObjectCollection> {
public:
    static constexpr const char* s_className = "ResourceObject";
    ResourceObject();
    ~ResourceObject() override;

    // Bytes that the caller's parse keeps alive.
    void setData(const void* data, int size, std::uint16_t language);
    // The holder of those bytes, kept as long as this object.
    void setBytesOwner(Ref<IByteArray> owner) { m_bytesOwner = std::move(owner); }
    // A resource of a code module, found when its bytes are first asked for.
    void setModuleResource(const CodeModule& module, int type, int id, std::uint16_t language);
    const std::uint8_t* getData() const;
    int getSize() const;
    std::span<const std::uint8_t> getBytes() const;
    std::uint16_t getLanguage() const { return m_language; }
    std::uint16_t getDisplayKind() const { return m_displayKind; }
    void setDisplayKind(std::uint16_t kind) { m_displayKind = kind; }
    // The module a module resource comes from, or none.
    const CodeModule* getModule() const;

    // A reader over the template in the data; EFormat when its header does not fit.
    Ref<DialogTemplateReader> getDialogTemplate() const;
    // A stream over a copy of the bytes.
    Ref<InputStream> openInputStream() const;

    String toString() const override;
    bool hasProperties() override { return true; }
    Ref<VectorObject> getProperties() override;

protected:
    // "hResInfo" and "Size".
    Ref<ObjectVector> resourceProperties() const;
    // The text followed by " - " and the language name, when the language is not 0.
    String withLanguage(const String& text) const;
    bool hasData() const { return getData() != nullptr; }

private:
    struct ModuleResourceRef;
    const std::uint8_t* m_data = nullptr;
    int m_size = 0;
    std::uint16_t m_language = 0;
    std::uint16_t m_displayKind = 0;
    std::unique_ptr<ModuleResourceRef> m_module;
    Ref<IByteArray> m_bytesOwner;
};

// A resource shown through a record declaration.
class ResourceObjectEx : public Extends<ResourceObjectEx, ResourceObject> {
public:
    static constexpr const char* s_className = "ResourceObjectEx";
    ResourceObjectEx() = default;
    explicit ResourceObjectEx(ObjectFields* record) : m_record(record) {}
    ObjectFields* getRecord() const { return m_record.get(); }
    void setRecord(ObjectFields* record) { m_record = record; }
    // The resource properties and a view of the record over the data; none without either.
    Ref<VectorObject> getProperties() override;

private:
    Ref<ObjectFields> m_record;
};

class DialogResource : public Extends<DialogResource, ResourceObject> {
public:
    static constexpr const char* s_className = "DialogResource";
    // The title, then the language.
    String toString() const override;
    // The template's fields.
    Ref<VectorObject> getProperties() override;
    bool hasChildren() override { return true; }
    // One DlgItemResource per control.
    Ref<VectorObject> getChildren() override;

private:
    // The template read once; none when its header does not fit (the error is kept).
    DialogTemplateReader* reader() const;
    mutable Ref<DialogTemplateReader> m_reader;
    mutable String m_error;
    mutable bool m_read = false;
};

class DlgItemResource : public Extends<DlgItemResource, ObjectCollection> {
public:
    static constexpr const char* s_className = "DlgItemResource";
    DlgItemResource() = default;
    explicit DlgItemResource(Ref<DialogItemReader> item) : m_item(std::move(item)) {}
    DialogItemReader* getItem() const { return m_item.get(); }
    // The control's id in decimal.
    String toString() const override;
    bool hasProperties() override { return true; }
    Ref<VectorObject> getProperties() override;

private:
    Ref<DialogItemReader> m_item;
};

// A pop-up of a menu (or the menu itself), with its items as children.
class MenuResource : public Extends<MenuResource, ResourceObjectEx> {
public:
    static constexpr const char* s_className = "MenuResource";
    using Extends::Extends;
    void add(Ref<Object> child) { m_children->add(std::move(child)); }
    // A text of its own, for pop-ups of extended menus, whose items have no record.
    void setText(String text) { m_text = std::move(text); }
    // The menu of a whole template: its data is the resource's, it has no text of its own and
    // is labelled by its language.
    void setWholeTemplate() { m_whole = true; }
    // The pop-up's text: the text after the option word, or the one set.
    String getText() const;
    String toString() const override;
    // The whole template's resource properties ("hResInfo", "Size"); a pop-up's record.
    Ref<VectorObject> getProperties() override;
    bool hasChildren() override { return !m_children->isEmpty(); }
    Ref<VectorObject> getChildren() override { return m_children; }

private:
    Ref<VectorObject> m_children = make<VectorObject>();
    std::optional<String> m_text;
    bool m_whole = false;
};

class MenuItemResource : public Extends<MenuItemResource, ResourceObjectEx> {
public:
    static constexpr const char* s_className = "MenuItemResource";
    using Extends::Extends;
    // Text and id of an item of an extended menu, which has no record.
    void setItem(String text, std::uint32_t id)
    {
        m_text = std::move(text);
        m_id = id;
    }
    std::uint32_t getId() const;
    String getText() const;
    bool isSeparator() const { return getText().isEmpty(); }
    // The text, or twenty '-' for a separator.
    String toString() const override;

private:
    std::optional<String> m_text;
    std::uint32_t m_id = 0;
};

class BitmapResource : public Extends<BitmapResource, ResourceObject> {
public:
    static constexpr const char* s_className = "BitmapResource";
    String toString() const override;
    Ref<VectorObject> getProperties() override;
};

class CursorResource : public Extends<CursorResource, ResourceObject> {
public:
    static constexpr const char* s_className = "CursorResource";
    String toString() const override;
    Ref<VectorObject> getProperties() override;
};

class IconResource : public Extends<IconResource, ResourceObject> {
public:
    static constexpr const char* s_className = "IconResource";
    String toString() const override;
    Ref<VectorObject> getProperties() override;
};

class StringTableResource : public Extends<StringTableResource, ResourceObject> {
public:
    static constexpr const char* s_className = "StringTableResource";
    StringTableResource() = default;
    // `base`: the id of the table's first string.
    explicit StringTableResource(int base) : m_base(base) {}
    int getBase() const { return m_base; }
    bool hasChildren() override { return true; }
    // One property per string that is not empty, named by its id.
    Ref<VectorObject> getChildren() override;

private:
    int m_base = 0;
};

class MessageTableResource : public Extends<MessageTableResource, ResourceObjectEx> {
public:
    static constexpr const char* s_className = "MessageTableResource";
    using Extends::Extends;
    bool hasChildren() override { return true; }
    // One node per block, holding one property per message, named by its id in hexadecimal.
    Ref<VectorObject> getChildren() override;
};

// Text of a resource as shown: every character kept, line feed, carriage return and tab as
// "\n", "\r" and "\t", zero characters left out.
String escapeResourceText(std::u16string_view text);

// The trees of the resource readers: an "Error" line under a node, and a record's fields over
// its bytes as a node named after the record.
void addError(VectorObject& node, const String& reason);
Ref<ObjectVector> recordNode(ObjectFields* record, std::span<const std::uint8_t> bytes);

void registerResourceClasses();

} // namespace olv::resources

extern template class olv::ClassRecord<olv::resources::ResourceSet>;
extern template class olv::ClassRecord<olv::resources::ResourceTypes>;
extern template class olv::ClassRecord<olv::resources::ResourceType>;
extern template class olv::ClassRecord<olv::resources::ResourceCustomType>;
extern template class olv::ClassRecord<olv::resources::ResourceName>;
extern template class olv::ClassRecord<olv::resources::ResourceBase>;
extern template class olv::ClassRecord<olv::resources::ResourceProperty>;
extern template class olv::ClassRecord<olv::resources::ResourceObject>;
extern template class olv::ClassRecord<olv::resources::ResourceObjectEx>;
extern template class olv::ClassRecord<olv::resources::DialogResource>;
extern template class olv::ClassRecord<olv::resources::DlgItemResource>;
extern template class olv::ClassRecord<olv::resources::MenuResource>;
extern template class olv::ClassRecord<olv::resources::MenuItemResource>;
extern template class olv::ClassRecord<olv::resources::BitmapResource>;
extern template class olv::ClassRecord<olv::resources::CursorResource>;
extern template class olv::ClassRecord<olv::resources::IconResource>;
extern template class olv::ClassRecord<olv::resources::StringTableResource>;
extern template class olv::ClassRecord<olv::resources::MessageTableResource>;
