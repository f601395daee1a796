/*
 * Reads a tool's output line by line, has parseCompilerLine classify each line, and adds the items
 * to the log so that continuation lines end up under their error. The current group lives inside
 * one readToolOutput call. readCompilerOutput makes two such calls, so a line at the start of the
 * error stream never lands under an error from standard output.
 */
#include "build/java/JavaToolOutput.h"

#include "build/java/JavaLogItems.h"

#include "platform/runtime/Path.h"
#include "platform/runtime/TextReaders.h"

namespace olv::build {

namespace {

// Adds under the group when there is one (with the added-under-parent notice), else through
// the writer.
void addItem(const app::LogWriter& writer, app::LogItem* group, app::LogItem* item)
{
    if (writer.isNull())
        return;
    if (group)
        writer.getLog()->add(group, item);
    else
        writer.add(item);
}

} // namespace

int readToolOutput(InputStream* in, const app::LogWriter& writer, const String& baseFolder)
{
    // A missing stream counts as empty, which lets readCompilerOutput pass on the error stream
    // unchecked.
    if (!in)
        return 0;
    LineNumberReader reader{Ref<InputStream>(in)};
    Ref<app::LogItem> group;
    int count = 0;
    // javac names the same few files again and again: the last one's full path is kept.
    String lastName, lastPath;
    while (!reader.isEndOfFile()) {
        String line = reader.readLine();
        if (line.isEmpty())
            continue;
        ++count;
        const Ref<app::LogItem> item = parseCompilerLine(std::move(line));
        // Warnings match too, since JavaWarningLogItem derives from JavaErrorLogItem. The name is
        // completed before the item is added: "A.java" with the base folder "/src" becomes
        // "/src/A.java".
        if (auto* error = asKindOf<JavaErrorLogItem>(item.get())) {
            if (!baseFolder.isEmpty() && !Path::isAbsolute(error->m_fileName)) {
                if (error->m_fileName != lastName) {
                    lastName = error->m_fileName;
                    lastPath = Path::merge(baseFolder, lastName);
                }
                error->m_fileName = lastPath;
            }
            addItem(writer, nullptr, item.get());
            group = item;
        } else if (asKindOf<NoteLogItem>(item.get())) {
            addItem(writer, nullptr, item.get());
            group = nullptr;
        } else {
            addItem(writer, group.get(), item.get());
        }
    }
    return count;
}

int readCompilerOutput(Process* process, const app::LogWriter& writer, const String& baseFolder)
{
    if (!process) {
        if (!writer.isNull())
            writer.addText("\tFailed");
        return 1;
    }
    const Ref<InputStream> out = process->getInputStream();
    if (!out)
        return 1;
    readToolOutput(out.get(), writer, baseFolder);
    readToolOutput(process->getErrorStream().get(), writer, baseFolder);
    // The exit status is asked for after both streams have ended, and other values than 0 are
    // folded into 1: an exit with 3 answers 1.
    return process->waitFor() == 0 ? 0 : 1;
}

} // namespace olv::build
