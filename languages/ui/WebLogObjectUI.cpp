#include "languages/ui/WebLogObjectUI.h"

#include "languages/WebLogStatistics.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ObjectFields.h"

namespace olv::languages {

Ref<VectorObject> LogObjectUI::getChildren(app::ActionContext& context)
{
    auto* record = asKindOf<LogObject>(context.object);
    if (!record)
        return nullptr;
    auto fields = make<ObjectVector>();
    const ObjectFields& own = LogObject::staticClass().getFields();
    for (int i = 0; i < own.getFieldCount(); ++i) {
        const ClassFieldInfo* field = own.getField(i);
        const FieldAccess* access = field->getAccess();
        fields->addStringProp(field->getName(), access ? access->toText(record) : String());
    }
    context.setHandled();
    return fields;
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

void registerWebLogObjectUI(app::ObjectActions* actions)
{
    static LogObjectUI records;
    static ObjectLogUI logs;
    if (!actions)
        return;
    actions->registerObjectUI(&LogObject::staticClass(), &records);
    actions->registerObjectUI(&ObjectLog::staticClass(), &logs);
}

} // namespace olv::languages
