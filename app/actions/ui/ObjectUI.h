// ObjectUI: the per-class user-interface handler. A subsystem writes one handler per class it
// shows (or one for several classes) and registers it with ObjectActions::registerObjectUI;
// ObjectActions asks the handlers along an object's class chain for its caption, icon,
// children, menu, command states, viewer and keys. Every operation has a default answer, so a
// handler overrides only what it knows. Handlers are plain objects that live for the process.
#pragma once

#include "app/actions/ActionContext.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Collections.h"
#include "platform/ui/Font.h"
#include "platform/ui/Menu.h"
#include "platform/ui/model/Events.h"
#include "platform/ui/model/Tree.h"

#include <QImage>

namespace olv::ui {
struct ITabSheet;
}

namespace olv::app {

class ObjectUI {
public:
    virtual ~ObjectUI() = default;

    // Default: the object's own text.
    virtual String getCaption(ActionContext& context);
    // The property objects shown as child nodes of the object in a tree.
    virtual bool hasProperties(ActionContext&) { return false; }
    virtual Ref<VectorObject> getProperties(ActionContext&) { return nullptr; }
    // The column names and values of the object's row in a table.
    virtual Ref<VectorString> getColumnNames(ActionContext&) { return nullptr; }
    virtual Ref<VectorObject> getColumnValues(ActionContext&) { return nullptr; }
    virtual bool hasChildren(ActionContext&) { return false; }
    virtual Ref<VectorObject> getChildren(ActionContext&) { return nullptr; }
    virtual Ref<ui::Menu> getPopupMenu(ActionContext&) { return nullptr; }
    // 0 not this handler's, 1 enabled, 2 enabled and checked, anything else disabled.
    virtual int getCommandState(ActionContext&, const String&) { return 0; }
    // The font of a viewer frame opened for the object; an empty font for none.
    virtual ui::Font getFont(ActionContext&) { return {}; }
    // An index into the shared image list, -1 for none.
    virtual int getIconIndex(ActionContext&, int) { return -1; }
    // An image of the handler's own, which goes before the index; a null image for none.
    virtual QImage getIconImage(ActionContext&, int) { return {}; }
    // Adds child nodes itself and sets the handled bit when it did.
    virtual void addTreeNodes(ActionContext&, ui::ITree*, ui::TreeItem) {}
    virtual Ref<Object> createViewer(ActionContext&) { return nullptr; }
    // The page of the settings dialog for a settings object.
    virtual Ref<Object> createOptionsPage(ActionContext&) { return nullptr; }
    // Adds tabs to a viewer that shows the object.
    virtual bool addViewerTabs(ActionContext&, ui::ITabSheet*) { return false; }
    // Runs the command; sets the handled bit (and the other result bits) when it did.
    virtual void doCommand(ActionContext&, int) {}
    // Handles a key; sets the handled bit when it did.
    virtual void keyPressed(ActionContext&, ui::KeyEvent&) {}
};

// A registered class that carries the default answers, with one text of its own.
class ObjectWithUI : public Extends<ObjectWithUI, ObjectRefCount>, public ObjectUI {
public:
    static constexpr const char* s_className = "ObjectWithUI";
    ObjectWithUI() = default;
    explicit ObjectWithUI(String text) : m_text(std::move(text)) {}
    const String& getText() const { return m_text; }

private:
    String m_text;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ObjectWithUI>;
