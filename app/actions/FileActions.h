// The actions through which a workspace file becomes a structure: "tokenize" (text to
// tokens), "parse" (tokens to a document or code model, bytes to a record tree, or an object
// archive back to its objects), "format" and "formatJava" (a parsed C-family file printed as
// C++ or Java source into the cache folder) and "notepad" (the file in the user's editor).
// Each class-based action picks its worker by the file's kind from a table of class names,
// so the workers live in other subsystems and are bound here by name only.
#pragma once

#include "app/actions/ActionCache.h"
#include "app/actions/FileAction.h"

namespace olv::app {

// "tokenize": every text file; the token list of its kind's tokenizer.
class TokenizeAction : public Extends<TokenizeAction, FileActionImpl> {
public:
    static constexpr const char* s_className = "TokenizeAction";
    explicit TokenizeAction(IActionRegistry* registry);
    bool isCacheable(ActionContext&) override { return true; }
    // 1 for a file whose type is text, whatever the table holds.
    int canHandle(ActionContext& context) override;
    Ref<Object> performOnStream(ActionContext& context, InputStream* stream) override;
};

// "parse" of text kinds: the file's tokens (through "tokenize", so from the cache when the
// file is unchanged) handed to its kind's parser; what the parser notes it left unread is a line
// each in the run's log.
class TextParseAction : public Extends<TextParseAction, FileActionImpl> {
public:
    static constexpr const char* s_className = "TextParseAction";
    explicit TextParseAction(IActionRegistry* registry);
    bool isCacheable(ActionContext&) override { return true; }
    Ref<Object> perform(ActionContext& context) override;
};

// "parse" of binary kinds: the file's bytes read by its kind's reader.
class BinaryParseAction : public Extends<BinaryParseAction, FileActionImpl> {
public:
    static constexpr const char* s_className = "BinaryParseAction";
    explicit BinaryParseAction(IActionRegistry* registry);
    bool isCacheable(ActionContext&) override { return true; }
    Ref<Object> perform(ActionContext& context) override { return performBinary(context); }
    Ref<Object> performOnBytes(ActionContext& context, IByteArray* bytes) override;

protected:
    BinaryParseAction(IActionRegistry* registry, String name) : Extends(registry, std::move(name)) {}
    // Hands the bytes to a new reader of the kind; none when the kind has none.
    Ref<Object> readWithWorker(ActionContext& context, IByteArray* bytes);
};

// The shared work of "format" and "formatJava": the file's parse printed by the kind's
// formatter into the format cache folder. Integer 0 when written; Integer 1, with a line in the
// log, when there is nothing parsed, the output cannot be opened or the formatter refuses; no
// output stays after a failure.
class FormatAction : public Extends<FormatAction, FileActionImpl> {
public:
    static constexpr const char* s_className = "FormatAction";
    Ref<Object> perform(ActionContext& context) override;
    // Where the file's rendering is written.
    String getOutputPath(const workspace::DataFile& file) const
    {
        return m_paths.getFormatOutputPath(file, false, m_extension);
    }

protected:
    FormatAction(IActionRegistry* registry, String name, String cacheFolder, const char* extension)
        : Extends(registry, std::move(name)), m_paths(std::move(cacheFolder)), m_extension(extension)
    {}

private:
    CachePaths m_paths;
    const char* m_extension;
};

class CppFormatAction : public Extends<CppFormatAction, FormatAction> {
public:
    static constexpr const char* s_className = "CppFormatAction";
    // Output "<cache>/<set>/format/<name>.cpp".
    CppFormatAction(IActionRegistry* registry, String cacheFolder);
};

class JavaFormatAction : public Extends<JavaFormatAction, FormatAction> {
public:
    static constexpr const char* s_className = "JavaFormatAction";
    // Output "<cache>/<set>/format/<name>.java", beside the C++ rendering. Besides C-family
    // source it takes a code model saved as an object archive (a file of no known kind, 64,
    // read by the archive "parse").
    JavaFormatAction(IActionRegistry* registry, String cacheFolder);
};

// "parse" of object archives: files of the kinds 0, 63 (workspaces, projects) and 64 (unknown
// extensions) read back through the runtime's archive, which creates only registered
// persistable classes. A file that does not start like an archive is refused after its first
// bytes, silently when its extension is unknown (most such files are simply of another kind);
// a workspace or project file that is no archive, and any archive that fails to read, is one
// line in the run's log. Either way it gives none, so the next "parse" action tries.
class ObjectFileParseAction : public Extends<ObjectFileParseAction, StaticAction> {
public:
    static constexpr const char* s_className = "ObjectFileParseAction";
    explicit ObjectFileParseAction(IActionRegistry* registry) : Extends(registry, "parse") {}
    bool isCacheable(ActionContext&) override { return true; }
    int canHandle(ActionContext& context) override;
    Ref<Object> perform(ActionContext& context) override;
};

// "notepad": opens a file on disk in the user's editor, $VISUAL, else $EDITOR (split into
// words as a shell would, but nothing expanded), else xdg-open, with the file's path as one
// more argument. No shell sees the path. A program that cannot be started is a log line.
class NotepadAction : public Extends<NotepadAction, StaticAction> {
public:
    static constexpr const char* s_className = "NotepadAction";
    explicit NotepadAction(IActionRegistry* registry) : Extends(registry, "notepad") {}
    // 1 for an existing file of a disk tree; memory and archive files are not offered.
    int canHandle(ActionContext& context) override;
    // Starts the editor detached; always none.
    Ref<Object> perform(ActionContext& context) override;
    // The editor's command words for a file, from the two variables' values.
    static std::vector<String> editorCommand(const std::optional<String>& visual,
                                             const std::optional<String>& editor, const String& path);
};

// Registers the "notepad" action with the registry.
void registerNotepadAction(IActionRegistry* registry);
// Registers the action classes with the runtime; a second call changes nothing.
void registerFileActionClasses();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::TokenizeAction>;
extern template class olv::ClassRecord<olv::app::TextParseAction>;
extern template class olv::ClassRecord<olv::app::BinaryParseAction>;
extern template class olv::ClassRecord<olv::app::FormatAction>;
extern template class olv::ClassRecord<olv::app::CppFormatAction>;
extern template class olv::ClassRecord<olv::app::JavaFormatAction>;
extern template class olv::ClassRecord<olv::app::ObjectFileParseAction>;
extern template class olv::ClassRecord<olv::app::NotepadAction>;
