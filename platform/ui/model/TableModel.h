// The table and record interfaces that the grid control reads: a table of rows, each row a
// record of text fields numbered from 1, and their editable forms.
#pragma once

#include "platform/runtime/Object.h"

namespace olv::ui {

struct IBrowseRecord : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000030");
    static constexpr const char* s_interfaceName = "IBrowseRecord";
    virtual int getFieldCount() = 0;
    // Field i, from 1; a field outside 1 to the count reads as the empty string.
    virtual String getFieldText(int field) = 0;
};

struct IEditRecord : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000031");
    static constexpr const char* s_interfaceName = "IEditRecord";
    virtual bool canEdit(int field) = 0;
    virtual void setFieldText(int field, const String& text) = 0;
    virtual void setFieldValue(int field, Object* value) = 0;
};

struct IBrowseTable : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000032");
    static constexpr const char* s_interfaceName = "IBrowseTable";
    virtual int getRowCount() = 0;
    // The record of row r (from 0), or none outside the rows. The record may be one object
    // re-pointed at each row, so a reader finishes one row before it asks for the next.
    virtual IBrowseRecord* getRecord(int row) = 0;
};

struct IEditTable : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000033");
    static constexpr const char* s_interfaceName = "IEditTable";
    virtual Ref<IEditRecord> newRecord() = 0;
    // Appends the record and answers its row index.
    virtual int addRecord(IEditRecord* record) = 0;
    virtual Ref<IEditRecord> removeRow(int row) = 0;
    virtual bool canEdit(int row, int field) = 0;
    virtual void setText(int row, int field, const String& text) = 0;
    virtual void setValue(int row, int field, Object* value) = 0;
};

} // namespace olv::ui
