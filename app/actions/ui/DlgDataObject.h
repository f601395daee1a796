// "DataObject": a read-only form of any registered object's fields. Item 2 is the class name,
// item 3 the object's text (cut to 40 characters and " ..."), then per field its name (4 + 2i)
// and its value as text in a 12-column field (5 + 2i). OK writes nothing back. A class with
// many fields scrolls inside a dialog of bounded height.
#pragma once

#include "platform/runtime/ObjectFields.h"
#include "platform/ui/DialogLayout.h"

#include <QPointer>

class QScrollArea;

namespace olv::app {

class DlgDataObject : public Extends<DlgDataObject, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "DlgDataObject";
    static constexpr int ITEM_CLASS = 2, ITEM_TEXT = 3, kFirstField = 4;
    static constexpr int kTextLimit = 40, kValueColumns = 12;

    DlgDataObject() = default;
    explicit DlgDataObject(Object* object);

    // Fills the form for the object from the class record's fields (its whole class chain).
    void build(Object* object, const ClassHelper* cls);

    Object* getObject() const { return m_object; }
    int getFieldCount() const { return static_cast<int>(m_fields.size()); }
    int getLabelWidth() const { return m_labelWidth; }
    static int labelItem(int field) { return kFirstField + 2 * field; }
    static int valueItem(int field) { return kFirstField + 2 * field + 1; }

    bool updateData(bool save) override;
    void layout() override;

protected:
    QWidget* content() override;
    void beforeShow() override;

private:
    Object* m_object = nullptr; // not held: the dialog lives within the command
    std::vector<ClassFieldInfo*> m_fields;
    Ref<ObjectFields> m_fieldList; // keeps the descriptors alive
    int m_labelWidth = 0;
    QPointer<QScrollArea> m_scroll;
};

// The object's text as item 3 shows it: longer than 40 characters, its first 40 and " ...".
String shortObjectText(const String& text);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::DlgDataObject>;
