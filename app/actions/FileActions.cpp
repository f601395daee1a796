/*
 * Turns workspace files into tokens, parsed objects and printed source, and opens them in an
 * editor. The steps are chained by name through the registry: a format run asks for "parse", and a
 * text parse asks for "tokenize", each on a copy of the context that shares the log. Table-based
 * actions create a worker for the file's kind and give it its input before running it. A kind
 * without a worker ends in none. Archives and the editor need no table, so their actions decide in
 * canHandle which files they take.
 */
#include "app/actions/FileActions.h"

#include "binformats/ParserByteArray.h"
#include "codemodel/Formater.h"
#include "parsing/ParserBases.h"
#include "parsing/TextKindTokenizers.h"
#include "workspace/DataFile.h"
#include "workspace/FileType.h"

#include "platform/os/Environment.h"
#include "platform/runtime/Archive.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/Values.h"

namespace olv::app {

namespace {

// None both for an empty context and for an object that is not a data file, so one null test in a
// caller covers the two.
workspace::DataFile* fileOf(const ActionContext& context)
{
    return dynamic_cast<workspace::DataFile*>(context.object);
}

void logLine(ActionContext& context, const String& line)
{
    // The log is optional: without a writer the line is dropped and the action goes on.
    if (context.logWriter)
        context.logWriter->addText(line);
}

String failureLine(const String& action, const workspace::DataFile& file)
{
    return "Error : Action [" + action + "] on file [" + file.toString() + "] failed";
}

// Another action on the same object, with its own result flags, writing into the same log.
Ref<Object> runOnSameFile(IActionRegistry* registry, const char* name, const ActionContext& context)
{
    ActionContext inner(context);
    return registry->performAction(name, inner);
}

} // namespace

TokenizeAction::TokenizeAction(IActionRegistry* registry) : Extends(registry, "tokenize")
{
    using K = workspace::FileKind;
    addTypes({
        {"LineTokenizerC", {K::C}},
        {"LineTokenizerCpp", {K::Cpp}},
        {"LineTokenizerJava", {K::Java}},
        {"LineTokenizerOlvani", {K::Olvani}},
        {"LineTokenizerCSharp", {K::CSharp}},
        {"NestedTokenizerRC", {K::ResourceScript}},
        {"TokenizerCobol", {K::Cobol}},
        {"TokenizerVB", {K::VisualBasic}},
        {"TokenizerVbp", {K::VbProject}},
        {"TokenizerText", {K::Text, K::Ini}},
        {"TokenizerLog", {K::WebLog}},
        {"TokenizeHTML", {K::Html, K::Xml, K::Dtd, K::Entity, K::Xsl, K::Css}},
        {"TokenizerEmail", {K::Mail}},
        {"TokenizerSQL", {K::Sql}},
        {"TokenizeDspDsw", {K::DspWorkspace, K::DspProject}},
    });
}

int TokenizeAction::canHandle(ActionContext& context)
{
    // A text file whose kind has no row in the table is therefore accepted here and gets none
    // later, when performOnStream finds no tokenizer.
    const workspace::DataFile* file = fileOf(context);
    return file && workspace::FileType::forObject(*file)->isText() ? 1 : 0;
}

Ref<Object> TokenizeAction::performOnStream(ActionContext& context, InputStream* stream)
{
    const workspace::DataFile* file = fileOf(context);
    if (!stream || !file)
        return nullptr;
    const Ref<Tokenizer> tokenizer = ref_cast<Tokenizer>(createForKind(file->getTypeCode()));
    if (!tokenizer)
        return nullptr;
    // One tokenizer class may read several kinds by slightly different rules.
    if (auto* kinds = dynamic_cast<parsing::FileKindTokenizer*>(tokenizer.get()))
        kinds->setFileKind(file->getTypeCode());
    auto tokens = make<TokenizeObject>();
    try {
        // Both ways of failing, the answer -1 and an Exception, give none, so a partly filled
        // token list never reaches a parser.
        if (tokens->tokenizeFile(stream, tokenizer.get()) == -1)
            return nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
    return tokens;
}

TextParseAction::TextParseAction(IActionRegistry* registry) : Extends(registry, "parse")
{
    using K = workspace::FileKind;
    addTypes({
        {"ParserMainC", {K::C, K::Cpp, K::Java, K::CSharp}},
        {"ParserOlvani", {K::Olvani}},
        {"ParserXml", {K::Html, K::Xml, K::Dtd, K::Entity, K::Xsl, K::Css}},
        {"ParserRC", {K::ResourceScript}},
        {"ParserDsp", {K::DspProject}},
        {"ParserDsw", {K::DspWorkspace}},
        {"ParserCobol", {K::Cobol}},
        {"ParserVB", {K::VisualBasic}},
        {"ParserVbp", {K::VbProject}},
        {"ParserIni", {K::Ini}},
        {"ParserText", {K::Text}},
        {"ParserEmail", {K::Mail}},
        {"ParserLog", {K::WebLog}},
    });
}

Ref<Object> TextParseAction::perform(ActionContext& context)
{
    workspace::DataFile* file = fileOf(context);
    if (!file)
        return nullptr;
    // A file that cannot be opened or tokenized shows up here as none, which ends the parse before
    // a parser is created.
    const Ref<TokenizeObject> tokens =
        ref_cast<TokenizeObject>(runOnSameFile(getRegistry(), "tokenize", context));
    if (!tokens)
        return nullptr;
    const Ref<parsing::Parser> parser = ref_cast<parsing::Parser>(createForKind(file->getTypeCode()));
    if (!parser)
        return nullptr;
    // The parser takes no arguments in parse, so its file, name and tokens must all be set first.
    parser->setDataFile(file);
    parser->setName(file->getFileName());
    parser->setTokenInput(tokens.get());
    Ref<Object> parsed = parser->parse();
    // Notes exist only after parse has run. They are logged even when it answered none, so a parse
    // without a result can still say why.
    for (const String& note : parser->getNotes())
        logLine(context, note);
    return parsed;
}

BinaryParseAction::BinaryParseAction(IActionRegistry* registry) : Extends(registry, "parse")
{
    using K = workspace::FileKind;
    addTypes({
        {"ParserGif", {K::Gif}},
        {"ParserJpeg", {K::Jpeg}},
        {"ParserBmp", {K::Bmp}},
        {"ParserPng", {K::Png}},
        {"ParserTiff", {K::Tiff}},
        {"ParserPsd", {K::Psd}},
        {"ParserCLASS", {K::ClassFile}},
        {"ParserZip", {K::Zip, K::Jar}},
        {"ParserCab", {K::Cab}},
        {"ParserStg", {K::Doc, K::Xls, K::Stg, K::Ssh}},
        {"ParserDbx", {K::Dbx}},
        {"ParserTar", {K::Tar}},
        {"ParserGzip", {K::Gzip}},
        {"ParserRIFF", {K::Wav, K::Avi}},
    });
}

Ref<Object> BinaryParseAction::performOnBytes(ActionContext& context, IByteArray* bytes)
{
    return readWithWorker(context, bytes);
}

// Separate from performOnBytes so that a subclass with its own override can still reach the kind's
// reader.
Ref<Object> BinaryParseAction::readWithWorker(ActionContext& context, IByteArray* bytes)
{
    const workspace::DataFile* file = fileOf(context);
    if (!file || !bytes)
        return nullptr;
    const Ref<binformats::ParserByteArray> reader =
        ref_cast<binformats::ParserByteArray>(createForKind(file->getTypeCode()));
    if (!reader)
        return nullptr;
    // The bytes and the folder have to be in place before parse, which is given nothing but the
    // file name.
    reader->setSource(bytes);
    reader->setSourceFolder(file->getDirectory());
    return reader->parse(file->getFileName());
}

Ref<Object> FormatAction::perform(ActionContext& context)
{
    workspace::DataFile* file = fileOf(context);
    if (!file)
        return nullptr;
    // A kind without a formatter answers none rather than Integer 1, which lets a caller tell "not
    // applicable" from "failed".
    const Ref<codemodel::Formater> formatter =
        ref_cast<codemodel::Formater>(createForKind(file->getTypeCode()));
    if (!formatter)
        return nullptr; // nothing to print with, so nothing is opened
    const Ref<Object> parsed = runOnSameFile(getRegistry(), "parse", context);
    if (!parsed) {
        logLine(context, failureLine(getName(), *file));
        return make<Integer>(1);
    }
    const String path = m_paths.getFormatOutputPath(*file, true, m_extension);
    Ref<OutputStream> out;
    try {
        // The output is opened only after the parse has succeeded, so a file that does not parse
        // leaves an earlier rendering at this path untouched.
        out = globalFileSystem().openOutputStream(path);
    } catch (const ESystem&) {
    }
    if (!out) {
        logLine(context, failureLine(getName(), *file));
        return make<Integer>(1);
    }
    bool written = false;
    try {
        written = formatter->format(parsed.get(), out.get());
        if (written)
            out->close(); // a failed flush throws: that is a failed format too
    } catch (...) {
        // Closed before the deletion, so that no open stream still refers to the file. The
        // exception then goes on to the caller: this way out gives neither an Integer nor a log
        // line.
        out->close();
        globalFileSystem().deleteFileQuietly(path);
        throw;
    }
    if (written)
        return make<Integer>(0);
    // Reached when the formatter returned false. The stream is still open then, because the close
    // above happens only after a successful format, and whatever was already printed is removed
    // with the file.
    out->close();
    globalFileSystem().deleteFileQuietly(path);
    logLine(context, failureLine(getName(), *file));
    return make<Integer>(1);
}

CppFormatAction::CppFormatAction(IActionRegistry* registry, String cacheFolder)
    : Extends(registry, "format", std::move(cacheFolder), ".cpp")
{
    using K = workspace::FileKind;
    // A Java source is in this table and in the one for "formatJava", so it can be rendered both
    // ways; the differing extensions keep the two outputs apart.
    addTypes({{"FormaterCpp", {K::C, K::Cpp, K::Java}}});
}

JavaFormatAction::JavaFormatAction(IActionRegistry* registry, String cacheFolder)
    : Extends(registry, "formatJava", std::move(cacheFolder), ".java")
{
    using K = workspace::FileKind;
    // A class file is printed from its decompiled source.
    addTypes({{"FormaterJava", {K::C, K::Cpp, K::Java, K::ClassFile, K::Unknown}}});
}

int ObjectFileParseAction::canHandle(ActionContext& context)
{
    const workspace::DataFile* file = fileOf(context);
    if (!file)
        return 0;
    using K = workspace::FileKind;
    const K kind = workspace::FileType::forObject(*file)->getKind();
    // No row of the text or binary parse tables lists these three kinds, so this action adds to
    // the other "parse" actions instead of competing with them.
    return kind == K::None || kind == K::Workspace || kind == K::Unknown ? 1 : 0;
}

Ref<Object> ObjectFileParseAction::perform(ActionContext& context)
{
    workspace::DataFile* file = fileOf(context);
    // A null file needs no test of its own: openFileStream answers none for it, so file is valid
    // after the next check.
    const Ref<InputStream> in = FileActionImpl::openFileStream(file);
    if (!in)
        return nullptr;
    try {
        // The header first: a file of another kind is refused without reading the rest.
        std::vector<std::uint8_t> bytes(Archive::kHeaderSize);
        std::size_t got = 0;
        // One read may deliver less than was asked for. Were the header 8 bytes long and the reads
        // gave 5 and then 3, got would go 0, 5, 8 and the loop would end; a result of 0 or less
        // ends it early.
        while (got < bytes.size()) {
            const int n = in->read(bytes.data() + got, static_cast<int>(bytes.size() - got));
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // Only the bytes really read are examined, so the zeros that fill the buffer behind a
        // short file do not count as its content.
        if (!Archive::hasMagic({bytes.data(), got})) {
            // A file of an unknown kind is only probed: not being an archive is no error.
            if (workspace::FileType::forObject(*file)->getKind() != workspace::FileKind::Workspace)
                return nullptr;
            // Thrown to reach the handler below, which makes it the log line. Kinds None and
            // Unknown have already left silently.
            throw ArchiveException(file->getPath() + ": not an object archive");
        }
        // The stream now stands behind the header, so the remainder is appended to the bytes
        // already taken and the archive sees the file from its start.
        const std::vector<std::uint8_t> rest = readAll(*in);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        Archive archive(file->getPath(), bytes);
        return archive.readObject();
    } catch (const Throwable& e) {
        logLine(context, e.toString());
        return nullptr;
    }
}

int NotepadAction::canHandle(ActionContext& context)
{
    workspace::DataFile* file = fileOf(context);
    if (!file)
        return 0;
    try {
        // A storage that throws while being asked counts as not offering the file, so canHandle
        // itself does not fail for it. The existence test comes last and is made only for a disk
        // tree.
        const Ref<workspace::IFileSetActions> storage = file->getFileSetActions();
        return storage && storage->isFileSystem() && storage->fileExists(file) ? 1 : 0;
    } catch (const Throwable&) {
        return 0;
    }
}

std::vector<String> NotepadAction::editorCommand(const std::optional<String>& visual,
                                                 const std::optional<String>& editor, const String& path)
{
    std::vector<String> argv;
    // The first value that yields a word wins; an unset one, or one without words, is passed over.
    // With visual unset, editor "vim -R" and path "/tmp/a b.c", the result is "vim", "-R", "/tmp/a
    // b.c": the path is added after the splitting, so its space does not divide it.
    for (const std::optional<String>& value : {visual, editor}) {
        if (value)
            argv = splitShellWords(value->str());
        if (!argv.empty())
            break;
    }
    if (argv.empty())
        argv.push_back("xdg-open");
    argv.push_back(path);
    return argv;
}

Ref<Object> NotepadAction::perform(ActionContext& context)
{
    const workspace::DataFile* file = fileOf(context);
    if (!file)
        return nullptr;
    const std::vector<String> argv =
        editorCommand(os::getEnv("VISUAL"), os::getEnv("EDITOR"), file->getPath());
    try {
        // Nothing is kept of the started program, so its later outcome is not reported; only a
        // failure to start it is logged.
        Runtime::getRuntime().exec(argv, String(), true);
    } catch (const Throwable& e) {
        logLine(context, e.toString());
    }
    return nullptr;
}

void registerNotepadAction(IActionRegistry* registry)
{
    // The temporary Ref holds the new action only until this statement ends, so the registry must
    // take its own reference during the call.
    registry->registerAction(make<NotepadAction>(registry).get());
}

void registerFileActionClasses()
{
    // The two actions built on StaticAction, for archives and for the editor, are not entered
    // here.
    registerClass<TokenizeAction>();
    registerClass<TextParseAction>();
    registerClass<BinaryParseAction>();
    registerClass<FormatAction>();
    registerClass<CppFormatAction>();
    registerClass<JavaFormatAction>();
}

} // namespace olv::app

// The single instantiation of each record that the header declares extern; a new action class
// needs a line in both places.
template class olv::ClassRecord<olv::app::TokenizeAction>;
template class olv::ClassRecord<olv::app::TextParseAction>;
template class olv::ClassRecord<olv::app::BinaryParseAction>;
template class olv::ClassRecord<olv::app::FormatAction>;
template class olv::ClassRecord<olv::app::CppFormatAction>;
template class olv::ClassRecord<olv::app::JavaFormatAction>;
template class olv::ClassRecord<olv::app::ObjectFileParseAction>;
template class olv::ClassRecord<olv::app::NotepadAction>;
