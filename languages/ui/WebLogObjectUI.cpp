/*
 * Shows a web-log record as titled values. One table pairs each title with a field name, and
 * fieldText reads that field from the record through the class's field information. The child
 * list, the column titles and the column values all walk this table, so they agree in order and
 * number. A whole log opens into the nodes made by buildWebLogStatistics.
 */
#include "languages/ui/WebLogObjectUI.h"

#include "languages/mail/WebLogStatistics.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::languages {

namespace {

// The field name is looked up at run time, so renaming a member of LogObject without changing it
// here still compiles but leaves the column empty.
struct Column {
    const char* title;
    const char* field;
};

// The record's fields in the order a reader of a log looks for them.
constexpr Column kColumns[] = {
    {"Date", "m_date"},
    {"Client", "m_clientIP"},
    {"Method", "m_method"},
    {"URI", "m_uri"},
    {"Query", "m_query"},
    {"Status", "m_status"},
    {"Bytes Sent", "m_sentBytes"},
    {"Referer", "m_referer"},
    {"User Agent", "m_userAgent"},
    {"User", "m_userName"},
    {"Host", "m_host"},
    {"Version", "m_httpVersion"},
    {"Substatus", "m_subStatus"},
    {"Win32 Status", "m_win32Status"},
    {"Bytes Received", "m_receivedBytes"},
    {"Time Taken", "m_timeTaken"},
    {"Cookie", "m_cookie"},
    {"Server", "m_serverIP"},
    {"Server Name", "m_serverComputerName"},
    {"Site", "m_serverSiteName"},
    {"Port", "m_port"},
};

String fieldText(LogObject& record, const char* name)
{
    const ClassFieldInfo* field = LogObject::staticClass().getFields().findField(name);
    const FieldAccess* access = field ? field->getAccess() : nullptr;
    // An unknown or unreadable field gives empty text, so its row or cell is still there.
    return access ? access->toText(&record) : String();
}

} // namespace

Ref<VectorObject> LogObjectUI::getChildren(app::ActionContext& context)
{
    auto* record = asKindOf<LogObject>(context.object);
    // Any other object gets null, and the context is not marked as handled.
    if (!record)
        return nullptr;
    auto fields = make<ObjectVector>();
    for (const Column& column : kColumns)
        fields->addStringProp(column.title, fieldText(*record, column.field));
    context.setHandled();
    return fields;
}

Ref<VectorString> LogObjectUI::getColumnNames(app::ActionContext&)
{
    auto titles = make<VectorString>();
    for (const Column& column : kColumns)
        titles->add(column.title);
    return titles;
}

Ref<VectorObject> LogObjectUI::getColumnValues(app::ActionContext& context)
{
    auto* record = asKindOf<LogObject>(context.object);
    if (!record)
        return nullptr;
    auto values = make<VectorObject>();
    // Adds a cell even for empty text; leaving one out would shift later values under the wrong
    // titles.
    for (const Column& column : kColumns)
        values->add(make<ObjectString>(fieldText(*record, column.field)));
    return values;
}

int LogObjectUI::getIconIndex(app::ActionContext& context, int)
{
    auto* record = asKindOf<LogObject>(context.object);
    return record ? webLogRecordIcon(*record) : 0;
}

Ref<VectorObject> ObjectLogUI::getChildren(app::ActionContext& context)
{
    auto* log = asKindOf<ObjectLog>(context.object);
    return log ? buildWebLogStatistics(*log) : nullptr;
}

} // namespace olv::languages
