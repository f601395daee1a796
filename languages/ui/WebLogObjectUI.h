// The handlers of a parsed web-server log: the log opens into its statistics ("Hits",
// "Visits", "Pages", "Images", "Other", "Referers"), built afresh each time it is opened; a
// request record shows its resource type and status as its icon and opens into its fields.
#pragma once

#include "app/actions/ui/DataObjectUI.h"

namespace olv::languages {

class LogObjectUI : public app::DataObjectUI {
public:
    bool hasChildren(app::ActionContext&) override { return true; }
    // "URI = /index.htm" and the like, one per field of the record, as the columns give them.
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // The fields under the titles a user reads ("Date", "Client", "URI" ...), the most telling
    // first; a table of records shows them as its columns.
    Ref<VectorString> getColumnNames(app::ActionContext& context) override;
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class ObjectLogUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return -1; }
};

} // namespace olv::languages
