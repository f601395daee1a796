// The user interface of resource objects in the workspace trees: an icon per kind of
// resource, the popup menus, the states of their commands, Enter, a viewer for bitmaps and
// dialogs, and the commands. One handler per kind; the action framework walks the class
// chain, so every resource also reaches the handler of ResourceObject, which saves and shows
// the raw bytes.
#pragma once

#include "app/actions/ui/ObjectUI.h"

#include "platform/runtime/Streams.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::resources {

// What every resource handler shares: the menu, the states, the icons and Enter. The base
// itself serves "Save Data..." and "View Data".
class ResourceObjectUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    void doCommand(app::ActionContext& context, int command) override;
    // Enter runs the handler's own "Show...".
    void keyPressed(app::ActionContext& context, ui::KeyEvent& event) override;

protected:
    // The items of the kind's own, before the items every resource has.
    virtual void addOwnItems(ui::Menu*) {}
    // Runs one of the kind's own commands; answers whether it did.
    virtual bool doOwnCommand(app::ActionContext&, int) { return false; }
    virtual bool hasShowCommand() const { return false; }
};

class BitmapResourceUI : public ResourceObjectUI {
public:
    // "ImageViewer" over the resource's bytes; none when they are not a bitmap.
    Ref<Object> createViewer(app::ActionContext& context) override;

protected:
    void addOwnItems(ui::Menu* menu) override;
    bool doOwnCommand(app::ActionContext& context, int command) override;
    bool hasShowCommand() const override { return true; }
};

// Dialogs, menus and string tables: "Show...", "View As Java Class" (the class in the text
// viewer) and "Save As Java Class..." (the class in a file the user chooses).
class TemplateResourceUI : public ResourceObjectUI {
protected:
    void addOwnItems(ui::Menu* menu) override;
    bool doOwnCommand(app::ActionContext& context, int command) override;
    bool hasShowCommand() const override { return true; }
    virtual void show(app::ActionContext& context) = 0;
    // The class the kind's Java export gives ("MyDialog"), as viewed and as first proposed.
    virtual String javaClass() const = 0;
    // Writes the class named `className` to `out`.
    virtual void writeJava(Object* object, const String& className, OutputStream* out) = 0;
    // Writes the class to `path`; throws IOException naming the path and the reason.
    virtual void saveJava(Object* object, const String& path) = 0;
};

class DialogResourceUI : public TemplateResourceUI {
public:
    // The dialog's form on the controls' colour; none when no form is built.
    Ref<Object> createViewer(app::ActionContext& context) override;

protected:
    void show(app::ActionContext& context) override;
    String javaClass() const override { return "MyDialog"; }
    void writeJava(Object* object, const String& className, OutputStream* out) override;
    // The class is named after the file; FixedDialogLayout.java goes beside it when missing.
    void saveJava(Object* object, const String& path) override;
};

class MenuResourceUI : public TemplateResourceUI {
protected:
    void show(app::ActionContext& context) override;
    String javaClass() const override { return "MyMenu"; }
    void writeJava(Object* object, const String& className, OutputStream* out) override;
    // The class is named after the file.
    void saveJava(Object* object, const String& path) override;
};

// String and message tables: "Show..." opens the table in the object viewer; the Java class
// is always "MyStringTable", whatever the file is named.
class StringTableResourceUI : public TemplateResourceUI {
protected:
    void show(app::ActionContext& context) override;
    String javaClass() const override { return "MyStringTable"; }
    void writeJava(Object* object, const String& className, OutputStream* out) override;
    void saveJava(Object* object, const String& path) override;
};

// The state of a command text on an object: 1 where the item does something there, else 0.
int resourceCommandState(Object* object, const String& command);
// The icon of a resource object (an index into the shared image list), -1 for none.
int resourceIconIndex(Object* object, int flags);

// Registers the resource classes, then enters the five handlers with `actions`.
void registerResourceObjectUI(app::ObjectActions* actions);

} // namespace olv::resources
