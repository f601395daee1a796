#include "workspace/NodeNames.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

namespace olv::workspace {

namespace {

// The sibling of `parent` other than `self` that shows `name`, as the folder's own lists
// compare them.
bool siblingShows(FileSet* parent, Object* self, const String& name, bool folder)
{
    const int count = folder ? parent->getFileSetCount() : parent->getFileCount();
    for (int i = 0; i < count; ++i) {
        Object* sibling = folder ? static_cast<Object*>(parent->getFileSet(i)) : parent->getFile(i);
        if (sibling == self)
            continue;
        const bool anyCase =
            folder ? parent->getFileSet(i)->clashesInAnyCase() : parent->getFile(i)->clashesInAnyCase();
        const String& text = folder ? parent->getFileSet(i)->getText() : parent->getFile(i)->getText();
        if (anyCase ? text.equalsIgnoreCase(name) : text == name)
            return true;
    }
    return false;
}

// The text `self` shows now, or empty for none.
String currentText(Object* self, bool folder)
{
    if (folder) {
        auto* set = dynamic_cast<FileSet*>(self);
        return set ? set->getText() : String();
    }
    auto* file = dynamic_cast<DataFile*>(self);
    return file ? file->getText() : String();
}

// An entry of that name on disk that the tree does not show (a file made by another program
// since the folder was read): renaming onto it would replace it.
bool diskHolds(FileSet* parent, const String& name)
{
    try {
        const Ref<IFileSetActions> actions = parent->getFileSetActions();
        if (!actions || !actions->isFileSystem())
            return false;
        const String folder = parent->getPath();
        return !folder.isEmpty() && globalFileSystem().exists(joinPath(folder, name));
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

String checkNodeName(const String& name, FileSet* parent, Object* self, bool folder, bool onDisk)
{
    if (name.isEmpty())
        return "Enter a name.";
    if (name.indexOf('/') >= 0 || name.indexOf('\0') >= 0)
        return "A name cannot contain '/'.";
    if (name == "." || name == "..")
        return "A name cannot be \".\" or \"..\".";
    if (name.indexOf('\n') >= 0 || name.indexOf('\r') >= 0)
        return "A name cannot contain a line break.";
    if (!isValidUtf8(name.view()))
        return "A name must be valid UTF-8 text.";
    if (name.length() > kMaxNameBytes)
        return "A name cannot be longer than " + String::valueOf(kMaxNameBytes) + " bytes.";
    if (!parent || name == currentText(self, folder))
        return String();
    const String kind = folder ? "A folder" : "A file";
    if (siblingShows(parent, self, name, folder) || (onDisk && diskHolds(parent, name)))
        return kind + " named \"" + name + "\" already exists in " + parent->getPath();
    return String();
}

} // namespace olv::workspace
