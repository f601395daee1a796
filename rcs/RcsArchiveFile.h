// An RCS text archive read into a DeltaArchive and written back. Reading accepts what GNU
// RCS writes (LF line ends) as well as our own CR LF archives; writing uses CR LF between
// fields and GNU's layout, so an archive read and written unchanged keeps its bytes apart
// from those line ends. Inside "@" strings the text's own bytes are written, nothing added.
//
// Side branches follow RCS: a delta's "branches" name each branch's first revision and "next"
// on a side branch names the newer revision, while the in-memory lists stay newest first.
// Each revision's log goes into its Delta; the stored texts (full text for the trunk head,
// edit scripts for the others) are kept here, byte for byte, since the archive model does
// not hold texts. A rewrite writes the administration from memory, then walks the old texts
// in file order, carrying each over under a header written from its in-memory delta, with
// new texts written where the walk stands.
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/RcsLexer.h"
#include "rcs/RcsOutput.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olv::rcs {

class RcsRevisionText;

class RcsArchiveFile {
public:
    // Revision numbers longer than this are refused: each side branch level adds two fields,
    // and a deeper tree is nothing a check-in makes.
    static constexpr int kMaxRevisionFields = 202;

    explicit RcsArchiveFile(DeltaArchive* archive);
    ~RcsArchiveFile();
    RcsArchiveFile(const RcsArchiveFile&) = delete;
    RcsArchiveFile& operator=(const RcsArchiveFile&) = delete;

    DeltaArchive* getArchive() const { return m_archive.get(); }
    RcsLexer& getLexer() { return m_lexer; }

    // With an empty trunk: parseAll. Otherwise only positions the lexer after the description;
    // the delta texts are then read as a walk reaches them, and a text whose revision is not
    // in the tree any more is dropped.
    void parse(InputStream* in);
    // Empties the archive and reads the whole file into it: administration, delta headers,
    // description, then each revision's log and stored text.
    void parseAll(InputStream* in);

    // The whole archive: administration, delta headers, description and stored texts.
    void write(OutputStream* out);

    // The stored text of a revision (its content, "@" not doubled), or none.
    const String* getDeltaText(const Delta* delta) const;
    // The same, shared, so that a reader keeps it alive.
    std::shared_ptr<const String> getSharedText(const Delta* delta) const;
    void setDeltaText(Delta* delta, String text);

    // ---- delta texts of an archive being read or rewritten ----
    // Reads the header of the next delta text at the lexer's position: its revision (ERcsLex
    // 1 without one), its log (into the delta when readLog is set), up to the text's string.
    // None at the end of the input.
    Delta* readDeltaTextHeader(bool readLog);
    // The header of a delta text from the in-memory delta, up to the text's opening "@".
    void writeDeltaTextHeader(const Delta* delta);
    // A whole delta text: header, the source, end. A full text is written with "@" doubled;
    // an edit script (diff -n output) with each command line ended by LF and its inserted
    // lines byte for byte. A script that ends inside a command or before its inserted lines
    // is ERcsEdit 1.
    void writeRevisionText(Delta* delta, InputStream* source, bool isEditScript);
    // Writes whatever follows the last delta text of the input unchanged, flushes the output
    // and forgets it.
    void finishCopy();

    // Writes the new archive's administration, delta headers and description from memory.
    // With `copying`, every old delta text the walk passes from then on is carried over.
    void startRewrite(OutputStream* out, bool copying);
    // The walk over the old delta texts in file order: the next one, read from the input
    // when that has not been done yet, and carried over when copying, still in the tree and
    // not yet written. None at the end.
    Delta* passDeltaText(bool readLogs);
    // A revision's stored text: one behind the walk is answered as held, one ahead is
    // reached by walking on. None when the archive has no text for it.
    std::shared_ptr<const String> findDeltaText(Delta* target, bool readLogs);
    // Carries over every text the walk has not passed, then checks that each revision of the
    // tree has its text in the new archive (ERcsArchive otherwise).
    void finishDeltaTexts();
    // Forgets the output and what is buffered for it.
    void abandonOutput();

    // The one RevisionText of this file.
    RcsRevisionText* getRevisionText() const { return m_revisionText.get(); }
    // Called when a step of a rewrite fails, so that the owner can drop the unfinished output.
    void setFailureHandler(std::function<void()> handler) { m_onFailure = std::move(handler); }
    void reportFailure();

    // A delta made outside the reader joins its revision index; false when the number is taken.
    bool registerDelta(Delta* delta);
    Delta* getOrCreateDelta(const String& revision);
    void setOutput(OutputStream* out);

private:
    Delta* readRevision();
    // readRevision; a branch number (odd field count) is refused.
    Delta* readDeltaNumber();

    void writeAdmin();
    void writeDeltas(Branch* branch);
    void writeDesc();
    // Every revision's log and stored text, in the order they were read (GNU RCS scans them in
    // file order), or in RCS's order when the tree has changed since.
    void writeDeltaTexts();

    void parseAdmin();
    void parseDeltas();
    void parseDeltaHeader(Delta* delta);
    void parseDesc();
    void parseDeltaTexts();
    void writeDeltaHeader(const Delta* delta, const Delta* next);
    void writeDeltaText(const Delta* delta);
    void writeEditScript(InputStream* source);
    Delta* scanDeltaText(bool readLog);
    bool isCarriedOver(const Delta* delta) const;

    Ref<DeltaArchive> m_archive;
    RcsLexer m_lexer;
    RcsOutput m_writer;
    std::unordered_map<String, Ref<Delta>> m_deltas;

    // Reading state.
    Delta* m_head = nullptr;
    std::unordered_set<const Delta*> m_placed;
    std::unordered_map<const Branch*, Delta*> m_branchFirst;

    // Set by parseAll: every delta text must belong to a revision read from the headers.
    bool m_strict = false;

    struct StoredText {
        Ref<Delta> delta;
        std::shared_ptr<const String> text;
        std::size_t order = 0;
    };
    std::unordered_map<const Delta*, StoredText> m_texts;
    std::vector<Ref<Delta>> m_textOrder;

    // Rewriting state: the walk's place in m_textOrder, whether the input has more texts,
    // whether passed texts are carried over, and the revisions whose text is written.
    std::size_t m_walk = 0;
    bool m_scanDone = false;
    bool m_copying = false;
    std::unordered_set<const Delta*> m_written;
    Ref<RcsRevisionText> m_revisionText;
    std::function<void()> m_onFailure;
};

// Checks a revision or branch number read from an archive: digit fields separated by single
// dots, at most RcsArchiveFile::kMaxRevisionFields of them (ERcsLex code 14 otherwise).
void checkRevisionNumber(const String& number);
// Checks that a revision fits the branch it stands on: two fields on the trunk; on a side
// branch two more than the revision it sprouts from, starting with that number and sharing
// the branch number of the branch's first revision (ERcsLex code 1 otherwise).
void checkRevisionPlacement(const Delta* delta, const Branch* branch, const Delta* first);

} // namespace olv::rcs
