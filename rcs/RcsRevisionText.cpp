/*
 * Serves the stored texts of an archive file's revisions and passes new texts into it. Each read
 * or write of a text runs as a step inside guarded, which fetches the archive file and, when the
 * step throws, reports the failure to it before rethrowing. A read that finds a text makes its
 * delta the current one and holds the text by shared pointer, and the reader class then hands it
 * out line by line from a moving offset.
 */
#include "rcs/RcsRevisionText.h"

#include "rcs/ERcs.h"
#include "rcs/RcsArchiveFile.h"

namespace olv::rcs {

RcsArchiveFile& RcsRevisionText::file()
{
    if (!m_file)
        throw ERcsArchive("The archive was closed");
    return *m_file;
}

// Any failure of a step leaves a rewrite unfinishable: the owner drops its output.
template <class F>
auto RcsRevisionText::guarded(F&& step)
{
    // Fetched before the try, since after detach there is no file left to take the report.
    RcsArchiveFile& f = file();
    try {
        return step(f);
    } catch (...) {
        f.reportFailure();
        throw;
    }
}

std::shared_ptr<const String> RcsRevisionText::openStoredText(Delta* target, bool readLogs)
{
    // The refusal of a changed text is thrown inside the step, so it too is reported as a failure.
    // The current delta moves only once a text was found.
    return guarded([&](RcsArchiveFile& f) {
        if (target->isTextChanged())
            throw ERcsLex(LexError::DeltaNotFound, target->getNumber().toString());
        auto text = f.findDeltaText(target, readLogs);
        if (!text)
            throw ERcsLex(LexError::DeltaNotFound, target->getNumber().toString());
        m_current = target;
        return text;
    });
}

Ref<LineInputStream> RcsRevisionText::openRevisionText(Delta* target, bool readLogs)
{
    return make<RcsStringReader>(openStoredText(target, readLogs));
}

Ref<LineInputStream> RcsRevisionText::openRevision(Delta* target, Delta* logDelta)
{
    return guarded([&](RcsArchiveFile& f) -> Ref<LineInputStream> {
        if (!target) {
            // Without a target the walk runs to its end, and the current delta stays what it was.
            while (f.passDeltaText(true)) {
            }
            return nullptr;
        }
        // Reading the logs on the way must not undo a log the caller set on logDelta.
        const String kept = logDelta ? logDelta->getLog() : String();
        auto text = f.findDeltaText(target, true);
        if (logDelta && target == logDelta)
            logDelta->setLog(kept);
        if (!text)
            throw ERcsLex(LexError::DeltaNotFound, target->getNumber().toString());
        m_current = target;
        return make<RcsStringReader>(std::move(text));
    });
}

Ref<LineInputStream> RcsRevisionText::nextRevision()
{
    return guarded([&](RcsArchiveFile& f) -> Ref<LineInputStream> {
        Delta* delta = f.passDeltaText(true);
        if (!delta)
            return nullptr;
        m_current = delta;
        return make<RcsStringReader>(f.getSharedText(delta));
    });
}

void RcsRevisionText::writeRevision(Delta* delta, InputStream* text, bool isEditScript)
{
    guarded([&](RcsArchiveFile& f) { f.writeRevisionText(delta, text, isEditScript); });
}

// ---- RcsStringReader ----

String& RcsStringReader::readLine(String& out)
{
    const std::string& text = m_text->str();
    // The end flag is set together with the last line, and a closing LF yields one more, empty
    // line: "a\nb" gives "a", then "b" at the end, while "a\n" gives "a", then "" at the end.
    const std::size_t lf = m_pos < text.size() ? text.find('\n', m_pos) : std::string::npos;
    if (lf == std::string::npos) {
        out = String(std::string_view(text).substr(std::min(m_pos, text.size())));
        m_pos = text.size();
        m_atEnd = true;
    } else {
        out = String(std::string_view(text).substr(m_pos, lf - m_pos));
        m_pos = lf + 1;
    }
    return out;
}

void RcsStringReader::copyRest(OutputStream* out)
{
    const std::string& text = m_text->str();
    if (m_pos < text.size())
        out->write(text.data() + m_pos, static_cast<int>(text.size() - m_pos));
    m_pos = text.size();
    m_atEnd = true;
}

} // namespace olv::rcs

template class olv::ClassRecord<olv::rcs::RcsRevisionText>;
template class olv::ClassRecord<olv::rcs::RcsStringReader>;
