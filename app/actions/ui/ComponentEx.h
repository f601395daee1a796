// ComponentEx: the base of viewers that show objects in one window-library control (a tree or
// a grid). It holds the shown object and the control, answers the control's interfaces through
// it (Component above all), and turns commands, keys, Enter and popup requests in the control
// into ObjectActions calls for the selected object; selection and content changes ask for a
// deferred refresh of command states.
#pragma once

#include "app/actions/ActionContext.h"
#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/model/Events.h"

namespace olv::app {

class ComponentEx
    : public Extends<ComponentEx, CodeObject, IObjectViewer, ui::ISaveFile, ui::ActionListenerEx,
                     ui::IListListener, IObjectFilter, ui::ItemListener, ui::ComponentListener> {
public:
    static constexpr const char* s_className = "ComponentEx";
    static constexpr bool s_persistable = false;
    ComponentEx() = default;
    ~ComponentEx() override;

    // The inner control answers every interface this object does not.
    Object* getAggregateObject() const { return m_innerControl.get(); }
    Object* getInnerControl() const { return m_innerControl.get(); }

    // IObjectViewer
    Object* getObject() override { return m_object.get(); }
    // Nothing when it is the object shown already; else showObject, or clearView for none.
    void setObject(Object* object) override;
    ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(ObjectActions* actions) override { setViewerObjectActions(actions); }
    void setStoredObject(Object* object) override { m_stored = object; }
    void showLocation(Object* location) override { showViewerLocation(location); }
    // Clears the view and shows the object again.
    void reloadObject();

    // ISaveFile: the document is an archive of runtime objects.
    bool save(const String& fileName) override { return saveDocument(fileName); }
    bool load(const String& fileName) override { return loadDocument(fileName); }

    // ActionListenerEx
    void actionPerformed(ui::ActionEvent& event) override;
    int getActionState(const String& command) override;

    // The control's callbacks.
    void keyEvent(ui::KeyEvent& event) override { processKeyEvent(event); }
    void popupRequest(Object*, ui::Point) override { showPopupMenu(); }
    void enterPressed(Object*) override { pressEnter(); }
    void listNotify(Object*, int) override {}
    bool accept(Object* element) override { return acceptsObject(element); }
    void itemStateChanged(ui::ItemEvent&) override;
    void componentActivated(Object*) override;
    void componentUpdated(Object*) override;

    virtual void showObject() {}
    virtual void clearView() {}
    virtual Ref<ui::Menu> getViewerPopupMenu() { return nullptr; }
    virtual bool doViewerCommand(int) { return false; }
    virtual Object* getSelectedObject() { return nullptr; }
    virtual Object* getSelectionParent() { return nullptr; }
    // Told the result flags of a handled action so that the view can follow it.
    virtual bool afterAction(int) { return false; }
    // False while an object is selected: its handlers get every command first.
    virtual bool doOwnCommand(int command);
    virtual int getViewerCommandState(int) { return 0; }
    virtual void setViewerObjectActions(ObjectActions* actions) { m_objectActions = actions; }
    virtual void showViewerLocation(Object*) {}
    virtual bool acceptsObject(Object*) { return true; }
    // Keeps the current view and logs why when the file is not an archive of objects.
    virtual bool loadDocument(const String& fileName);
    virtual bool saveDocument(const String& fileName);
    virtual void processKeyEvent(ui::KeyEvent& event);
    virtual void pressEnter();
    virtual void showPopupMenu();

protected:
    // Takes the control, made by class name as part of this viewer; answers it.
    Object* createInnerControl(const char* className);
    // The context of the selection, as every command, key and menu path builds it.
    ActionContext selectionContext();
    ui::Component* innerComponent();

private:
    void postUpdate();

    Ref<Object> m_innerControl;
    Ref<Object> m_object;
    ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
    Object* m_stored = nullptr;               // kept for the owner, never read here
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ComponentEx>;
