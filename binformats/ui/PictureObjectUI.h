// The per-class handler of a picture file's objects: a popup whose "Show" (command 1) opens the
// picture and whose "Save As ..." (command 2) saves it, both enabled on the handler's objects
// and on no other.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::binformats {

inline constexpr int kPictureShowCommand = 1;
inline constexpr int kPictureSaveAsCommand = 2;

class PictureObjectUI : public app::ObjectUI {
public:
    // What the popup holds after the two commands.
    enum class MenuTail { None, ObjectItems, SeparatorAndObjectItems };

    explicit PictureObjectUI(MenuTail tail) : m_tail(tail) {}

    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    // Runs either command on one of the handler's objects and marks the context handled.
    void doCommand(app::ActionContext& context, int command) override;

protected:
    // Whether the object is one of the handler's.
    virtual bool holds(Object* object) const = 0;
    // "Show", with the context's object actions (the global ones when it has none).
    virtual void show(Object* object, app::ObjectActions* actions) = 0;
    virtual void saveAs(Object* object) = 0;

private:
    MenuTail m_tail;
};

// The handler of the objects of class T, whose commands `Show` (object, actions) and `Save`
// (object) run.
template <class T, auto Show, auto Save>
class PictureObjectUIOf : public PictureObjectUI {
public:
    using PictureObjectUI::PictureObjectUI;

protected:
    bool holds(Object* object) const override { return dynamic_cast<T*>(object) != nullptr; }
    void show(Object* object, app::ObjectActions* actions) override
    {
        Show(static_cast<T*>(object), actions);
    }
    void saveAs(Object* object) override { Save(static_cast<T*>(object)); }
};

} // namespace olv::binformats
