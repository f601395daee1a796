// The RCS text storage's reader and writer of stored revision texts. It walks the delta
// texts of the archive in file order; while the archive is being rewritten, every text the
// walk passes is carried into the new archive under a header written from memory, and new
// texts are written where the walk stands. A text behind the walk is still found.
#pragma once

#include "rcs/LineStreams.h"
#include "rcs/RevisionStorage.h"

#include <memory>

namespace olv::rcs {

class RcsArchiveFile;

class RcsRevisionText : public Extends<RcsRevisionText, Object, RevisionText> {
public:
    static constexpr const char* s_className = "RcsRevisionText";
    explicit RcsRevisionText(RcsArchiveFile* file) : m_file(file) {}

    Ref<LineInputStream> openRevision(Delta* target, Delta* logDelta) override;
    Ref<LineInputStream> openRevisionText(Delta* target, bool readLogs) override;
    Ref<LineInputStream> nextRevision() override;
    Delta* getCurrentDelta() override { return m_current.get(); }
    void writeRevision(Delta* delta, InputStream* text, bool isEditScript) override;

    // The stored text of target, held: what openRevisionText reads.
    std::shared_ptr<const String> openStoredText(Delta* target, bool readLogs);
    // The archive file is gone; every further call fails.
    void detach() { m_file = nullptr; }

private:
    RcsArchiveFile& file();
    template <class F>
    auto guarded(F&& step);

    RcsArchiveFile* m_file;
    Ref<Delta> m_current;
};

// The lines of one stored text.
class RcsStringReader : public Extends<RcsStringReader, Object, LineInputStream> {
public:
    static constexpr const char* s_className = "RcsStringReader";
    explicit RcsStringReader(std::shared_ptr<const String> text) : m_text(std::move(text)) {}

    bool isEOF() override { return m_atEnd; }
    String& readLine(String& out) override;
    void copyRest(OutputStream* out) override;
    const std::shared_ptr<const String>& getText() const { return m_text; }

private:
    std::shared_ptr<const String> m_text;
    std::size_t m_pos = 0;
    bool m_atEnd = false;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::RcsRevisionText>;
extern template class olv::ClassRecord<olv::rcs::RcsStringReader>;
