// ActionContext: the record handed to every action, handler and options run: which object, in
// which view, under which ObjectActions, with which options and log, and the result flags
// through which the callee reports what it did. The objects it names are borrowed for the
// call; work that outlives the call keeps them with KeptActionContext (actions UI library).
#pragma once

#include "platform/runtime/Object.h"

#include <cstdint>

namespace olv {
class InputStream;
}

namespace olv::ui {
struct Component;
struct Menu;
} // namespace olv::ui

namespace olv::app {

class ActionOptions;
class LogWriter;
class ObjectActions;

// Decides whether one element takes part in a walk or an expansion.
struct IObjectFilter : Interface {
    static constexpr Guid IID = Guid::parse("a1c70001-3e5b-4d2a-9c17-6b0f00000002");
    static constexpr const char* s_interfaceName = "IObjectFilter";
    virtual bool accept(Object* element) = 0;
};

struct ActionContext {
    // Bits of `flags`. Viewers read the first four after a handled command to refresh.
    static constexpr std::uint8_t HANDLED = 0x01;
    static constexpr std::uint8_t REMOVED = 0x02;
    static constexpr std::uint8_t CHILDREN_CHANGED = 0x04;
    static constexpr std::uint8_t PARENT_CHANGED = 0x08;
    // A run over many objects is to end.
    static constexpr std::uint8_t STOP = 0x10;
    // Set before an options run: a nested run drops its timed log item when it stayed empty.
    static constexpr std::uint8_t DROP_EMPTY_TIMED_ITEM = 0x20;

    ActionContext() = default;
    ActionContext(Object* object, ObjectActions* actions) : object(object), objectActions(actions) {}
    // A copy of `other` for another object; the result flags start clear.
    ActionContext(Object* object, const ActionContext& other);
    // Copies start with clear result flags: each callee reports its own result.
    ActionContext(const ActionContext& other) { copy(other); }
    ActionContext& operator=(const ActionContext& other)
    {
        copy(other);
        return *this;
    }

    // Takes over every field of `other` but the flags, which become 0.
    void copy(const ActionContext& other);
    // Clears every field but the object and the ObjectActions.
    void reset();

    bool isHandled() const { return (flags & HANDLED) != 0; }
    void setHandled() { flags |= HANDLED; }

    // These three reach ObjectActions and are defined in the actions UI library.
    // ObjectActions::getObjectCommandState for this context.
    int getCommandState(const String& command);
    // ObjectActions::getPopupMenu for this context.
    Ref<ui::Menu> getPopupMenu();
    // Shows the stream in the text (asText) or byte viewer of the viewer registry, in a frame
    // titled with the object's text; answers the frame.
    Ref<Object> openViewer(InputStream* stream, bool asText);

    Object* object = nullptr;
    // The object that holds `object` in the view it was taken from; none at a root.
    Object* parent = nullptr;
    // The object a command started from when it was handed up to the parent.
    Object* extra = nullptr;
    ObjectActions* objectActions = nullptr;
    ActionOptions* options = nullptr;
    std::uint8_t flags = 0;
    // The control the command came from.
    ui::Component* component = nullptr;
    // Where the callee writes its log items; none means no logging.
    LogWriter* logWriter = nullptr;
    // None means every element.
    IObjectFilter* filter = nullptr;
    // Non-zero: folder walks descend into sub-folders.
    std::uint8_t recurse = 0;
};

} // namespace olv::app
