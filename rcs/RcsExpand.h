// Rebuilding revisions and expanding keywords. Only the trunk's head is stored whole; every
// other revision is rebuilt by applying the edit scripts on the chain from the head to it,
// one after another in memory. While a revision is written, keywords between dollar signs
// can be replaced by their values for it ($Revision$ becomes $Revision: 1.4 $).
#pragma once

#include "rcs/EditScript.h"
#include "rcs/LineStreams.h"
#include "rcs/RevisionStorage.h"

#include <string>

namespace olv::rcs {

class RcsExpand {
public:
    // An expander with no archive name, in mode "k".
    RcsExpand();
    // An expander for the archive's mode; showLocker is set when the revision is fetched with
    // a lock.
    RcsExpand(const String& name, DeltaArchive* archive, bool showLocker);

    // ---- rebuilding ----
    static void copyStream(LineInputStream* in, LineOutputStream* out) { copyLineStream(in, out); }
    static void copyStream(InputStream* in, OutputStream* out) { copyByteStream(in, out); }
    static void copyLines(LineInputStream* in, LineOutputStream* out, int count)
    {
        copyTextLines(in, out, count);
    }

    // The delta's stored text, applied as an edit script to base when one is given, written
    // to out (a new in-memory buffer when none); answers what was written when that was a
    // buffer.
    Ref<InputStream> getRevision(RevisionText* rt, Delta* delta, InputStream* base, OutputStream* out);
    // The same, with every line's keywords expanded.
    void expandRevision(RevisionText* rt, Delta* delta, InputStream* base, OutputStream* out);
    // The text of target, whose chain of deltas from the trunk's head is given.
    void buildRevision(RevisionText* rt, LinkedListObject* chain, Delta* target, OutputStream* out,
                       bool expand);
    // Two revisions in one walk of the chain to second: first (when given, and on the chain)
    // to out1, second to out2.
    void buildTwoRevisions(RevisionText* rt, Delta* first, Delta* second, OutputStream* out1,
                           OutputStream* out2, LinkedListObject* chain);

    // ---- comparing and diffing ----
    // 0 when the two texts are equal line by line, the values of the same keywords aside
    // ("$Id$" against "$Id: f.c,v 1.2 ... $"); 1 otherwise, a missing final line end included.
    int compareRevisions(InputStream* a, InputStream* b, const String& name, Delta* delta);
    // None when the work text equals delta's text (rebuilt along chain) by compareRevisions;
    // else the edit script (diffEditScript, as "diff -a -n" writes it) that turns the revision
    // into the work text, or with swap the work text into the revision. The work stream is put
    // back where it was when it can go back.
    Ref<InputStream> getDiff(RevisionText* rt, const String& name, Delta* delta, LinkedListObject* chain,
                             InputStream* work, bool swap);
    // The script (diff -a -n) that turns a revision's checked-out text, keywords expanded as a
    // check-out writes them, into the work text, as rcsdiff -n shows it; with toRevision the
    // one that turns the work text into the revision's, in lines of the work file. None when
    // the two are the same bytes. The work stream is put back where it was when it can go back.
    static Ref<InputStream> diffCheckedOut(const String& name, InputStream* checkedOut, InputStream* work,
                                           bool toRevision = false);
    // getDiff, with an empty stream for equal texts.
    Ref<InputStream> getDiffInBuffer(RevisionText* rt, const String& name, Delta* delta,
                                     LinkedListObject* chain, InputStream* work, bool swap);

    // ---- keyword expansion ----
    String expandLine(const String& line, Delta* delta, bool useLogEntry);
    // 1 to 10 for the keyword names, 0 for any other text.
    static int keywordIndex(std::string_view name);
    String keywordValue(int index, Delta* delta) const;
    String logEntry(Delta* delta) const;

protected:
    static void applyDiff(LineInputStream* script, LineInputStream* base, LineOutputStream* out,
                          Delta* delta);
    static void readTextMetrics(LineInputStream* script, Delta* delta);

private:
    static void writeRevision(LineInputStream* text, InputStream* base, LineOutputStream* out);
    bool isLockerShown(const Delta* delta) const;
    // Writes lines, expanded when asked, to out.
    void writeLines(const TextLines& text, OutputStream* out, Delta* delta, bool expand);

    bool m_showLocker = false;
    int m_expand = 2;
    String m_archiveFileName;
    String m_archiveName;
    std::string m_buffer;
};

// Lines written with their keywords expanded for a revision; empty lines pass unchanged.
class KeywordLineWriter : public Extends<KeywordLineWriter, Object, LineOutputStream> {
public:
    static constexpr const char* s_className = "KeywordLineWriter";
    KeywordLineWriter(OutputStream* out, RcsExpand* expand, Delta* delta, bool useLogEntry)
        : m_out(out), m_expand(expand), m_delta(delta), m_useLogEntry(useLogEntry)
    {}
    // Flushes the stream; writers that care flush explicitly first.
    ~KeywordLineWriter() override;

    void writeLine(const String& line, bool newline) override;

private:
    Ref<OutputStream> m_out;
    RcsExpand* m_expand;
    Ref<Delta> m_delta;
    bool m_useLogEntry;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::KeywordLineWriter>;
