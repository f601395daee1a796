// An RCS text archive read into a DeltaArchive and written back. Reading accepts what GNU
// RCS writes (LF line ends) as well as our own CR LF archives; writing uses CR LF between
// fields and GNU's layout, so an archive read and written unchanged keeps its bytes apart
// from those line ends. Inside "@" strings the text's own bytes are written, nothing added.
//
// Side branches follow RCS: a delta's "branches" name each branch's first revision and "next"
// on a side branch names the newer revision, while the in-memory lists stay newest first.
// Each revision's log goes into its Delta; the stored texts (full text for the trunk head,
// edit scripts for the others) are kept here, byte for byte, since the archive model does
// not hold texts.
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/RcsLexer.h"
#include "rcs/RcsOutput.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olv::rcs {

class RcsArchiveFile {
public:
    // Revision numbers longer than this are refused: each side branch level adds two fields,
    // and a deeper tree is nothing a check-in makes.
    static constexpr int kMaxRevisionFields = 202;

    explicit RcsArchiveFile(DeltaArchive* archive);
    RcsArchiveFile(const RcsArchiveFile&) = delete;
    RcsArchiveFile& operator=(const RcsArchiveFile&) = delete;

    DeltaArchive* getArchive() const { return m_archive.get(); }
    RcsLexer& getLexer() { return m_lexer; }

    // With an empty trunk: parseAll. Otherwise only positions the lexer after the description.
    void parse(InputStream* in);
    // Empties the archive and reads the whole file into it: administration, delta headers,
    // description, then each revision's log and stored text.
    void parseAll(InputStream* in);

    // The whole archive: administration, delta headers, description and stored texts.
    void write(OutputStream* out);

    // The stored text of a revision (its content, "@" not doubled), or none.
    const String* getDeltaText(const Delta* delta) const;
    void setDeltaText(Delta* delta, String text);

private:
    Delta* getOrCreateDelta(const String& revision);
    bool registerDelta(Delta* delta);
    Delta* readRevision();
    // readRevision; a branch number (odd field count) is refused.
    Delta* readDeltaNumber();

    void setOutput(OutputStream* out);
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
    void checkPlacement(const Delta* delta, const Branch* branch, const Delta* first) const;
    void writeDeltaHeader(const Delta* delta, const Delta* next);
    void writeDeltaText(const Delta* delta);

    Ref<DeltaArchive> m_archive;
    RcsLexer m_lexer;
    RcsOutput m_writer;
    std::unordered_map<String, Ref<Delta>> m_deltas;

    // Reading state.
    Delta* m_head = nullptr;
    std::unordered_set<const Delta*> m_placed;
    std::unordered_map<const Branch*, Delta*> m_branchFirst;

    struct StoredText {
        Ref<Delta> delta;
        String text;
    };
    std::unordered_map<const Delta*, StoredText> m_texts;
    std::vector<Ref<Delta>> m_textOrder;
};

// Checks a revision or branch number read from an archive: digit fields separated by single
// dots, at most RcsArchiveFile::kMaxRevisionFields of them (ERcsLex code 14 otherwise).
void checkRevisionNumber(const String& number);

} // namespace olv::rcs
