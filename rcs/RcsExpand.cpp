/*
 * Rebuilds revision texts and writes them out, with or without keyword expansion. buildRevision
 * and buildTwoRevisions share walkChain, which takes the chain's first stored text whole and
 * applies each later one as an edit script to the lines just built, so the chain's order decides
 * the result. getRevision and expandRevision do no walk: they apply a single stored text to a base
 * stream the caller supplies, or copy it when there is none. Keywords are replaced line by line
 * through expandLine, called from writeLines for lines held in memory and from KeywordLineWriter
 * for streamed ones.
 */
#include "rcs/RcsExpand.h"

#include "rcs/ERcs.h"
#include "rcs/RcsRevisionText.h"

#include <memory>

namespace olv::rcs {

namespace {

// The whole text behind a line stream that has not been read yet: an archive's stored text
// is taken as held, any other stream is read.
std::shared_ptr<const String> textOf(LineInputStream* in)
{
    if (auto* stored = dynamic_cast<RcsStringReader*>(in))
        return stored->getText();
    std::string text;
    String line;
    while (!in->isEOF()) {
        in->readLine(line);
        text += line.str();
        // The line end goes in only when more input follows, so a text whose last line has no line
        // end does not gain one here.
        if (!in->isEOF())
            text += '\n';
    }
    return std::make_shared<const String>(std::move(text));
}

Delta* chainDelta(LinkedListObject* chain, int index)
{
    auto* delta = chain->getAs<Delta>(index);
    if (!delta)
        throw ERcsArchive("The revision chain holds something that is no revision");
    return delta;
}

// Walks a chain from the trunk's head, rebuilding each revision in memory from the one
// before; `visit` sees every revision's lines (and whether it is the chain's last) and
// answers false to stop.
template <class Open, class Visit>
void walkChain(LinkedListObject* chain, Open&& open, Visit&& visit)
{
    // The lines point into these texts, which stay held for the whole walk.
    std::vector<std::shared_ptr<const String>> held;
    TextLines text, next, script;
    for (int i = 0; i < chain->size(); ++i) {
        Delta* delta = chainDelta(chain, i);
        const bool last = i == chain->size() - 1;
        held.push_back(textOf(open(delta, last).get()));
        if (i == 0) {
            splitLines(held.back()->view(), text);
        } else {
            splitLines(held.back()->view(), script);
            // For a chain 1.3, 1.2, 1.1 the first round leaves 1.3 in text, the second applies the
            // script of 1.2 to it, and the third applies the script of 1.1 to that result. The
            // swap makes each result the input of the next round and hands the old vector back for
            // reuse.
            applyEditScript(text, script, next);
            text.swap(next);
        }
        if (!visit(delta, text, last))
            return;
    }
}

void writeBytes(std::string& buffer, OutputStream* out)
{
    if (!buffer.empty())
        out->write(buffer.data(), static_cast<int>(buffer.size()));
    buffer.clear();
}

} // namespace

// A stored text applied as an edit script to base, or with no base (the trunk's head) copied.
void RcsExpand::writeRevision(LineInputStream* text, InputStream* base, LineOutputStream* out)
{
    if (base) {
        const auto lines = make<InputLineReader>(base);
        EditScriptApplier(text).apply(lines.get(), out);
    } else {
        copyStream(text, out);
    }
}

Ref<InputStream> RcsExpand::getRevision(RevisionText* rt, Delta* delta, InputStream* base, OutputStream* out)
{
    const auto writer = make<OutputLineWriter>(out);
    writeRevision(rt->openRevisionText(delta, false).get(), base, writer.get());
    writer->flush();
    return writer->getInputStream();
}

void RcsExpand::expandRevision(RevisionText* rt, Delta* delta, InputStream* base, OutputStream* out)
{
    // The temporary writer is destroyed at the end of this statement, and its destructor swallows
    // flush errors; the explicit flush of out that follows lets a failure there reach the caller.
    writeRevision(rt->openRevisionText(delta, true).get(), base,
                  make<KeywordLineWriter>(out, this, delta, true).get());
    out->flush();
}

void RcsExpand::buildRevision(RevisionText* rt, LinkedListObject* chain, Delta* target, OutputStream* out,
                              bool expand)
{
    if (!chain || chain->size() == 0)
        throw ERcsArchive(ArchiveError::RevisionNotFound, target ? target->toString() : String());
    walkChain(
        chain, [&](Delta* delta, bool last) { return rt->openRevisionText(delta, last && expand); },
        [&](Delta*, const TextLines& text, bool last) {
            // Intermediate revisions serve only as bases for the next script, so nothing is
            // written until the last one. Its keywords take their values from target, not from the
            // chain's own entry.
            if (last)
                writeLines(text, out, target, expand);
            return true;
        });
}

void RcsExpand::buildTwoRevisions(RevisionText* rt, Delta* first, Delta* second, OutputStream* out1,
                                  OutputStream* out2, LinkedListObject* chain)
{
    bool written = false;
    walkChain(
        chain, [&](Delta* delta, bool) { return rt->openRevision(delta, delta); },
        [&](Delta* delta, const TextLines& text, bool) {
            // This test comes before the one for second, so when both are the same delta each
            // stream gets the text. A first that comes later in the chain than second is not
            // reached, and that raises no error.
            if (first && delta == first && out1) {
                std::string buffer;
                for (std::string_view line : text)
                    buffer.append(line);
                writeBytes(buffer, out1);
                out1->flush();
            }
            if (delta != second)
                return true;
            writeLines(text, out2, second, false);
            written = true;
            return false;
        });
    // The walk also ends normally when second is not on the chain; the flag tells that case from
    // success.
    if (!written)
        throw ERcsArchive(ArchiveError::RevisionNotFound, second ? second->toString() : String());
}

void RcsExpand::writeLines(const TextLines& text, OutputStream* out, Delta* delta, bool expand)
{
    std::string buffer;
    for (std::string_view line : text) {
        if (!expand || line.find('$') == std::string_view::npos) {
            buffer.append(line);
        } else {
            // The line contains a "$" here, so it is not empty and back() is valid. The line end
            // is cut off before expansion and put back after: "$Revision$\n" goes to expandLine as
            // "$Revision$", and a last line without "\n" stays without one.
            const bool lf = line.back() == '\n';
            buffer.append(expandLine(String(line.substr(0, line.size() - (lf ? 1 : 0))), delta, true).view());
            if (lf)
                buffer.push_back('\n');
        }
        // Output goes out in batches of about 64 KB, which keeps both the number of writes and the
        // buffer small.
        if (buffer.size() >= 65536)
            writeBytes(buffer, out);
    }
    writeBytes(buffer, out);
    out->flush();
}

void RcsExpand::applyDiff(LineInputStream* script, LineInputStream* base, LineOutputStream* out, Delta* delta)
{
    EditScriptApplier applier(script);
    applier.apply(base, out);
    // The counts exist only once apply has run through the script, so they are read after it.
    if (delta)
        delta->setTextMetrics(applier.getInserted(), applier.getDeleted());
}

void RcsExpand::readTextMetrics(LineInputStream* script, Delta* delta)
{
    // With neither base nor output, the run serves only to count the inserted and deleted lines
    // for delta.
    applyDiff(script, nullptr, nullptr, delta);
}

// ---- KeywordLineWriter ----

KeywordLineWriter::~KeywordLineWriter()
{
    try {
        m_out->flush();
    } catch (...) {
        // Writers that care flush explicitly first.
    }
}

void KeywordLineWriter::writeLine(const String& line, bool newline)
{
    if (!line.isEmpty()) {
        const String expanded = m_expand->expandLine(line, m_delta.get(), m_useLogEntry);
        m_out->write(expanded.data(), expanded.length());
    }
    if (newline)
        m_out->write('\n');
}

} // namespace olv::rcs

// The header declares this instantiation extern, so the program needs this one definition to link.
template class olv::ClassRecord<olv::rcs::KeywordLineWriter>;
