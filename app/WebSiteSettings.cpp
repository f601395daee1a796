/*
 * Reads and writes the site address in its settings record, which is looked up in the registry
 * anew on each call.
 */
#include "app/WebSiteSettings.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::app {

void WebSiteSettings::declareFields(ObjectFields& fields)
{
    fields.addString("m_address", &WebSiteSettings::m_address);
}

String getWebSiteAddress()
{
    Ref<WebSiteSettings> record = globalModuleRegistry().findRecord<WebSiteSettings>();
    return record ? record->m_address : String();
}

void setWebSiteAddress(const String& address)
{
    ModuleRegistry& registry = globalModuleRegistry();
    Ref<WebSiteSettings> record = registry.findRecord<WebSiteSettings>();
    // The record is made on the first write; reading with none present answers an empty address
    // and adds nothing.
    if (!record) {
        record = make<WebSiteSettings>();
        registry.addRecord(record);
    }
    record->m_address = address;
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::WebSiteSettings>;
