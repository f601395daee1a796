// The product web site's address: the base of the start-up version notice and of the web
// pages the Help menu opens. It is empty until someone sets it, and an empty address sends
// and opens nothing. Kept by the module registry beside the other settings records.
#pragma once

#include "platform/runtime/DataObject.h"

namespace olv::app {

class WebSiteSettings : public Extends<WebSiteSettings, DataObject> {
public:
    static constexpr const char* s_className = "WebSiteSettings";
    static void declareFields(ObjectFields& fields);

    // An http address such as "http://example.org" (no trailing "/"), or empty.
    String m_address;
};

// The address the module registry holds, empty when no record was ever written.
String getWebSiteAddress();
// Keeps the address in the module registry's record (made when there is none).
void setWebSiteAddress(const String& address);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::WebSiteSettings>;
