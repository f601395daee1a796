// The handlers of a parsed web-server log: the log opens into its statistics ("Hits",
// "Visits", "Pages", "Images", "Other", "Referers"), built afresh each time it is opened; a
// request record shows its resource type and status as its icon and opens into its fields.
#pragma once

#include "app/actions/ui/DataObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::languages {

class LogObjectUI : public app::DataObjectUI {
public:
    bool hasChildren(app::ActionContext&) override { return true; }
    // "m_uri = /index.htm" and the like, one per field of the record.
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

class ObjectLogUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext&, int) override { return -1; }
};

// Enters the one handler of each with `actions` for LogObject and ObjectLog.
void registerWebLogObjectUI(app::ObjectActions* actions);

} // namespace olv::languages
