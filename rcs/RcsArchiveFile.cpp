/*
 * Reads an RCS archive into a tree of branches and deltas, and writes that tree back as an
 * archive. A full read goes through the admin part, the delta headers, the description and the
 * delta texts in file order, since each stage relies on the deltas made or placed by the one
 * before. One table gives each revision number a single delta object, so the stages compare
 * pointers. Delta texts are held in the order they were met, and a walk position over them lets a
 * lookup and a rewrite share one pass: texts that are passed can go straight to the output. A
 * rewrite runs from startRewrite through lookups and writeRevisionText to finishDeltaTexts and
 * finishCopy, while write puts out everything from memory.
 */
#include "rcs/RcsArchiveFile.h"

#include "rcs/ERcs.h"
#include "rcs/EditScript.h"
#include "rcs/RcsDate.h"
#include "rcs/RcsRevisionText.h"

namespace olv::rcs {

namespace {

// A number shown in a message: very long ones are cut.
String shown(const String& number)
{
    return number.length() <= 60 ? number : number.substring(0, 60) + "...";
}

// Deltas of a branch in file order: the trunk newest first, a side branch oldest first.
std::vector<Delta*> fileOrder(const Branch* branch, bool trunk)
{
    std::vector<Delta*> chain;
    const int n = branch->getDeltaCount();
    for (int i = 0; i < n; ++i)
        chain.push_back(branch->getDelta(trunk ? i : n - 1 - i));
    return chain;
}

// The side branches to visit after a chain: those of its deltas from the last in file order
// back to the first, each delta's in branch-list order.
std::vector<Branch*> branchesAfter(const std::vector<Delta*>& chain)
{
    // With the trunk chain 1.3, 1.2, 1.1 and side branches on 1.3 and 1.1, the branch on 1.1 comes
    // first. parseDeltas and writeDeltas both use this order, so what one writes the other can
    // read.
    std::vector<Branch*> after;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (int b = 0; b < (*it)->getBranchCount(); ++b)
            after.push_back((*it)->getBranch(b));
    return after;
}

} // namespace

// Accepts digits in fields parted by single dots, up to kMaxRevisionFields fields. fieldStart is
// true until a field has its first digit, so ".1", "1..2", "1." and the empty string all throw. An
// odd number of fields passes, because branch numbers such as 1.2.1 are checked here too.
void checkRevisionNumber(const String& number)
{
    const std::string_view s = number.view();
    bool fieldStart = true;
    int fields = 1;
    for (char c : s) {
        if (c == '.') {
            if (fieldStart || ++fields > RcsArchiveFile::kMaxRevisionFields)
                throw ERcsLex(LexError::NotADeltaNumber, shown(number));
            fieldStart = true;
        } else if (c >= '0' && c <= '9') {
            fieldStart = false;
        } else {
            throw ERcsLex(LexError::NotADeltaNumber, shown(number));
        }
    }
    if (fieldStart)
        throw ERcsLex(LexError::NotADeltaNumber, shown(number));
}

// Deltas already in the archive's tree enter the table first, so that numbers read later from the
// input resolve to these same objects and not to new ones.
RcsArchiveFile::RcsArchiveFile(DeltaArchive* archive)
    : m_archive(archive), m_revisionText(make<RcsRevisionText>(this))
{
    for (Delta* delta : collectDeltas(m_archive->getTree()))
        registerDelta(delta);
}

RcsArchiveFile::~RcsArchiveFile()
{
    // The text object was given a pointer to this reader, so it is told to let go while this
    // object is still whole.
    m_revisionText->detach();
}

// ---- delta table ----

Delta* RcsArchiveFile::getOrCreateDelta(const String& revision)
{
    // One lookup both finds and reserves the entry; only a new entry still needs its delta. All
    // number reading ends here, which is why later code may compare deltas by pointer.
    auto [it, added] = m_deltas.try_emplace(revision);
    if (added)
        it->second = MainBranch::newDelta(revision);
    return it->second.get();
}

bool RcsArchiveFile::registerDelta(Delta* delta)
{
    // The first delta under a number stays: a second one with the same number is not entered, and
    // the result is false.
    return m_deltas.try_emplace(delta->getNumber().toString(), Ref<Delta>(delta)).second;
}

Delta* RcsArchiveFile::readRevision()
{
    const String number = m_lexer.takeNum();
    if (number.isEmpty())
        return nullptr;
    checkRevisionNumber(number);
    return getOrCreateDelta(number);
}

// Null means that no number stood there, which ends a list or a chain; callers decide whether that
// is allowed. A number with an odd count of fields, such as 1.2.1, names a branch and throws.
Delta* RcsArchiveFile::readDeltaNumber()
{
    Delta* delta = readRevision();
    if (delta && delta->getNumber().length() % 2 == 1)
        throw ERcsLex(LexError::NotADeltaNumber, shown(delta->getNumber().toString()));
    return delta;
}

// ---- reading ----

void RcsArchiveFile::parse(InputStream* in)
{
    // An empty tree needs the full read. Otherwise the tree is already known, so everything up to
    // and including the description is skipped, and the delta texts are left to be read one at a
    // time as scanDeltaText is called.
    if (m_archive->getTree()->getDeltaCount() == 0) {
        parseAll(in);
        return;
    }
    m_lexer.setInput(in);
    m_lexer.seekKeyword("desc");
    m_lexer.skipString();
    m_scanDone = false;
}

void RcsArchiveFile::parseAll(InputStream* in)
{
    // The state of an earlier read goes first: the maps and sets are keyed by delta and branch
    // pointers, which must not be mixed with those of the new tree.
    m_archive->removeAll();
    m_deltas.clear();
    m_placed.clear();
    m_branchFirst.clear();
    m_texts.clear();
    m_textOrder.clear();
    m_written.clear();
    m_walk = 0;
    m_head = nullptr;
    // From here on a delta text must belong to a revision whose header was placed in the tree.
    m_strict = true;
    m_scanDone = false;
    m_lexer.setInput(in);
    parseAdmin();
    parseDeltas();
    m_archive->updateLockedBy();
    parseDesc();
    parseDeltaTexts();
}

void RcsArchiveFile::parseAdmin()
{
    m_lexer.expectKeyword("head");
    // An archive without revisions has no number here. m_head is then null, and parseDeltas reads
    // no headers.
    m_head = readDeltaNumber();
    m_lexer.expectSemicolon("head");

    // Cleared first, so that an archive with no branch phrase, or an empty one, does not keep the
    // former default.
    m_archive->setDefaultBranch(String());
    if (m_lexer.acceptKeyword("branch")) {
        // A branch number names no revision of its own, so it makes no delta.
        const String branch = m_lexer.takeNum();
        if (!branch.isEmpty()) {
            checkRevisionNumber(branch);
            m_archive->setDefaultBranch(branch);
        }
        m_lexer.expectSemicolon("branch");
    }
    m_lexer.skipKeywordValue("suffix", true);

    m_lexer.expectKeyword("access");
    for (String user = m_lexer.takeId(); !user.isEmpty(); user = m_lexer.takeId())
        m_archive->addAccess(user);
    m_lexer.expectSemicolon("access");

    m_lexer.expectKeyword("symbols");
    for (String name = m_lexer.takeId(); !name.isEmpty(); name = m_lexer.takeId()) {
        if (!m_lexer.accept(RcsLexer::kColon))
            throw ERcsLex(LexError::MissingSymbolColon);
        // A name may stand for a branch, or a revision that is gone: it makes no delta.
        const String number = m_lexer.takeNum();
        if (number.isEmpty())
            throw ERcsLex(LexError::MissingSymbolNumber);
        checkRevisionNumber(number);
        m_archive->putSymbol(name, number);
    }
    m_lexer.expectSemicolon("symbols");

    m_lexer.expectKeyword("locks");
    for (String user = m_lexer.takeId(); !user.isEmpty(); user = m_lexer.takeId()) {
        if (!m_lexer.accept(RcsLexer::kColon))
            throw ERcsLex(LexError::MissingLockColon);
        // The lock may create the delta before its header is read. parseDeltas later fills in the
        // same object, and checks at its end that the header did come.
        Delta* delta = readDeltaNumber();
        if (!delta)
            throw ERcsLex(LexError::MissingLockNumber);
        m_archive->putLock(delta, user);
    }
    m_lexer.expectSemicolon("locks");

    const bool strict = m_lexer.acceptKeyword("strict");
    m_archive->setStrictLocks(strict ? 1 : 0);
    if (strict)
        m_lexer.expectSemicolon("strict");

    String comment;
    m_lexer.readKeywordValue("comment", true, RcsLexer::kString, true, comment);
    m_archive->setComment(comment);

    String expand;
    if (m_lexer.readKeywordValue("expand", true, RcsLexer::kString, true, expand)) {
        // The mode is the index of the word in kExpandModes; reaching kExpandModeCount means the
        // word is not in the table.
        int mode = 0;
        while (mode < kExpandModeCount && expand != kExpandModes[mode])
            ++mode;
        if (mode == kExpandModeCount)
            throw ERcsLex(LexError::UnknownExpandMode, expand);
        m_archive->setExpand(mode);
    }

    m_archive->setIgnored(m_lexer.readNewPhrases("desc"));
}

void checkRevisionPlacement(const Delta* delta, const Branch* branch, const Delta* first)
{
    const DotNo& number = delta->getNumber();
    const Delta* from = branch->getParentDelta();
    bool fits;
    if (!from) {
        fits = number.length() == 2;
    } else {
        const String& base = from->getNumber().text();
        fits = number.length() == from->getNumber().length() + 2 && number.text().startsWith(base + ".") &&
               number.leftOdd() == first->getNumber().leftOdd();
    }
    if (!fits)
        throw ERcsLex(
            LexError::DeltaNumberCorrupted,
            "revision " + shown(number.toString()) + " does not belong on " +
                (from ? "a branch of revision " + from->getNumber().toString() : String("the trunk")));
}

void RcsArchiveFile::parseDeltas()
{
    MainBranch* trunk = m_archive->getTree();
    std::vector<Branch*> pending{trunk};
    // Each branch's first revision is known before its chain is read: the trunk's from the head
    // phrase, a side branch's from the branches list of its branch point.
    m_branchFirst[trunk] = m_head;
    // Branch by branch in the order the headers come; a side branch's headers follow its
    // branch point's chain, so a stack replaces recursion.
    while (!pending.empty()) {
        Branch* branch = pending.back();
        pending.pop_back();
        const bool onTrunk = branch == trunk;
        Delta* const first = m_branchFirst[branch];
        std::vector<Delta*> chain;
        // Each header must be the one announced by the head, branches or next phrase before it. An
        // empty next gives null and ends the chain.
        for (Delta* expected = first; expected;) {
            Delta* delta = readDeltaNumber();
            if (!delta)
                throw ERcsLex(LexError::DeltaNotFound, shown(expected->getNumber().toString()));
            if (delta != expected)
                throw ERcsLex(LexError::DeltaNumberCorrupted, "revision " + shown(delta->toString()) +
                                                                  " where " + shown(expected->toString()) +
                                                                  " was expected");
            // A next phrase leading back to an earlier revision, or two chains sharing one, is
            // caught here; without this check a delta could be added to the tree twice.
            if (!m_placed.insert(delta).second)
                throw ERcsLex(LexError::DeltaNumberCorrupted,
                              "revision " + shown(delta->toString()) + " is listed twice");
            checkRevisionPlacement(delta, branch, first);
            parseDeltaHeader(delta);
            // The trunk is listed newest first and a side branch oldest first, so adding at
            // opposite ends leaves both with the newest delta at the head.
            if (onTrunk)
                branch->addTailDelta(Ref<Delta>(delta));
            else
                branch->addHeadDelta(Ref<Delta>(delta));
            chain.push_back(delta);
            m_lexer.expectKeyword("next");
            expected = readDeltaNumber();
            m_lexer.expectSemicolon("next");
            delta->setIgnored(m_lexer.readNewPhrases("desc"));
        }
        const std::vector<Branch*> after = branchesAfter(chain);
        // Pushed in reverse, because the stack gives back the last entry first: the branches then
        // come off in the order of after, each followed by its own side branches before the next
        // one.
        pending.insert(pending.end(), after.rbegin(), after.rend());
    }
    // Every revision named by a lock must have a header.
    for (const DeltaArchive::Lock& lock : m_archive->getLocks())
        if (!m_placed.count(lock.delta.get()))
            throw ERcsLex(LexError::DeltaNotFound, shown(lock.delta->toString()));
}

// Reads the fields in their fixed order up to the end of the branches list; the next phrase is
// left to parseDeltas.
void RcsArchiveFile::parseDeltaHeader(Delta* delta)
{
    String date, author, state;
    m_lexer.readKeywordValue("date", false, RcsLexer::kNumber, false, date);
    delta->setDate(parseRcsDate(date));
    m_lexer.readKeywordValue("author", false, RcsLexer::kIdentifier, false, author);
    delta->setAuthor(author);
    m_lexer.readKeywordValue("state", false, RcsLexer::kIdentifier, false, state);
    delta->setState(state);
    m_lexer.expectKeyword("branches");
    while (Delta* start = readDeltaNumber()) {
        const String& base = delta->getNumber().text();
        if (start->getNumber().length() != delta->getNumber().length() + 2 ||
            !start->getNumber().text().startsWith(base + "."))
            throw ERcsLex(LexError::DeltaNumberCorrupted, "revision " + shown(start->toString()) +
                                                              " cannot start a branch of revision " +
                                                              shown(delta->toString()));
        auto branch = make<Branch>();
        // Noted before the branch is moved into the delta. The branch stays empty until
        // parseDeltas takes it off its stack and reads the chain that begins at start.
        m_branchFirst[branch.get()] = start;
        delta->addBranch(std::move(branch));
    }
    m_lexer.expectSemicolon("branches");
}

void RcsArchiveFile::parseDesc()
{
    m_lexer.expectKeywordString("desc");
    m_archive->setDescription(m_lexer.readString());
}

void RcsArchiveFile::parseDeltaTexts()
{
    while (scanDeltaText(true)) {
    }
    // The scan has already refused unknown and repeated revisions, so once this passes each placed
    // delta has exactly one text.
    for (const Delta* delta : m_placed)
        if (!m_texts.count(delta))
            throw ERcsLex(LexError::MissingLog, delta->getNumber().toString());
}

Delta* RcsArchiveFile::readDeltaTextHeader(bool readLog)
{
    // Only white space before the end of the input means there are no more texts; anything else
    // has to begin with a revision number. On return the lexer stands before the text string,
    // which the caller must read.
    if (!m_lexer.skipWhitespace())
        return nullptr;
    m_lexer.nextToken();
    const String number = m_lexer.takeNum();
    if (number.isEmpty())
        throw ERcsLex(LexError::DeltaNumberCorrupted);
    checkRevisionNumber(number);
    Delta* delta;
    if (m_strict) {
        const auto it = m_deltas.find(number);
        if (it == m_deltas.end() || !m_placed.count(it->second.get()))
            throw ERcsLex(LexError::DeltaNotFound, shown(number));
        delta = it->second.get();
    } else {
        // Outside strict mode a text may belong to a revision the table does not know; it gets a
        // delta of its own, which is not placed in the tree.
        delta = getOrCreateDelta(number);
    }
    if (m_texts.count(delta))
        throw ERcsLex(LexError::DuplicateLog, number);
    m_lexer.expectKeywordString("log");
    if (readLog) {
        String log = m_lexer.readString();
        // The writer ends every non-empty log with a line end; taking it off here keeps logs
        // from growing by one line end per rewrite.
        if (log.endsWith("\n"))
            log = log.substring(0, log.length() - 1);
        delta->setLog(log);
    } else {
        // The log is passed over, and the one the delta already has stays as it is.
        m_lexer.skipString();
    }
    m_lexer.nextToken();
    m_lexer.skipToKeyword("text");
    m_lexer.expectKeywordString("text");
    return delta;
}

// Reads the next delta text of the input into the stored texts.
Delta* RcsArchiveFile::scanDeltaText(bool readLog)
{
    if (m_scanDone)
        return nullptr;
    Delta* delta = readDeltaTextHeader(readLog);
    if (!delta) {
        // The end is remembered, so further calls return null without touching the input until a
        // parse starts anew.
        m_scanDone = true;
        return nullptr;
    }
    setDeltaText(delta, m_lexer.readRawString());
    return delta;
}

// ---- stored texts ----

const String* RcsArchiveFile::getDeltaText(const Delta* delta) const
{
    const auto it = m_texts.find(delta);
    return it == m_texts.end() ? nullptr : it->second.text.get();
}

std::shared_ptr<const String> RcsArchiveFile::getSharedText(const Delta* delta) const
{
    // The caller shares ownership, so the text stays valid for it even after setDeltaText puts
    // another in its place.
    const auto it = m_texts.find(delta);
    return it == m_texts.end() ? nullptr : it->second.text;
}

void RcsArchiveFile::setDeltaText(Delta* delta, String text)
{
    auto [it, added] = m_texts.try_emplace(delta);
    it->second.delta = delta;
    // A new text, not an overwrite: readers of the old one keep it.
    it->second.text = std::make_shared<const String>(std::move(text));
    // The order is given once. Replacing a text keeps its place, so positions compared with m_walk
    // stay right, and the counted reference in m_textOrder keeps the delta behind the map's key
    // alive.
    if (added) {
        it->second.order = m_textOrder.size();
        m_textOrder.push_back(Ref<Delta>(delta));
    }
}

// ---- the walk over delta texts ----

bool RcsArchiveFile::isCarriedOver(const Delta* delta) const
{
    // Only unchanged texts of deltas still in the tree are copied. A delta taken out of the tree
    // is thereby dropped from the new archive, a changed one is left to writeRevisionText, and one
    // already written is not repeated.
    return m_copying && m_writer.hasOutput() && delta->getMainBranch() == m_archive->getTree() &&
           !delta->isTextChanged() && !m_written.count(delta);
}

Delta* RcsArchiveFile::passDeltaText(bool readLogs)
{
    // Held texts come first, then new ones from the input. A scanned text is appended to
    // m_textOrder, so after the increment m_walk is again the number of texts passed: with 3 held
    // and m_walk at 3, the scan adds index 3 and m_walk becomes 4.
    Delta* delta = m_walk < m_textOrder.size() ? m_textOrder[m_walk].get() : scanDeltaText(readLogs);
    if (!delta)
        return nullptr;
    ++m_walk;
    if (isCarriedOver(delta)) {
        writeDeltaText(delta);
        m_written.insert(delta);
        m_writer.drain();
    }
    return delta;
}

std::shared_ptr<const String> RcsArchiveFile::findDeltaText(Delta* target, bool readLogs)
{
    const auto it = m_texts.find(target);
    // A text already passed is returned without moving the walk. One that is held but not yet
    // passed must still be walked to, so that the texts before it get their chance to be carried
    // over.
    if (it != m_texts.end() && it->second.order < m_walk)
        return it->second.text;
    while (Delta* delta = passDeltaText(readLogs))
        if (delta == target)
            return getSharedText(delta);
    // The walk has run to the end without meeting the target, and the other texts have all been
    // passed on the way.
    return nullptr;
}

// The admin part, headers and description are written from the tree as it stands now, so changes
// to it have to be made before this call.
void RcsArchiveFile::startRewrite(OutputStream* out, bool copying)
{
    setOutput(out);
    writeAdmin();
    writeDeltas(m_archive->getTree());
    writeDesc();
    m_writer.drain();
    m_copying = copying;
    // Texts passed while reading only were not carried over: the walk starts again from the
    // first one, which is held.
    m_walk = 0;
}

// Carries over the texts the walk has not reached yet, then requires that each delta of the tree
// was written. A changed delta is not copied here, so writeRevisionText must have been called for
// it earlier.
void RcsArchiveFile::finishDeltaTexts()
{
    m_copying = true;
    while (passDeltaText(false)) {
    }
    for (const Delta* delta : collectDeltas(m_archive->getTree()))
        if (!m_written.count(delta))
            throw ERcsArchive("The new archive has no text for revision " + shown(delta->toString()));
}

// Last step of a rewrite, after finishDeltaTexts: the unread rest of the input is appended as it
// is, and only then is the output flushed and detached. Without an output it does nothing.
void RcsArchiveFile::finishCopy()
{
    if (!m_writer.hasOutput())
        return;
    m_writer.writeBytes(m_lexer.takeRest());
    m_writer.flush();
    m_writer.setOutput(nullptr);
    m_lexer.setCopyStream(nullptr);
}

void RcsArchiveFile::abandonOutput()
{
    m_writer.abandon();
    m_lexer.setCopyStream(nullptr);
}

void RcsArchiveFile::reportFailure()
{
    if (m_onFailure)
        m_onFailure();
}

// ---- writing ----

void RcsArchiveFile::setOutput(OutputStream* out)
{
    m_writer.setOutput(out);
}

// Writes the whole archive from memory, without reading input. The text of each delta written must
// be held already, or writeDeltaText throws.
void RcsArchiveFile::write(OutputStream* out)
{
    setOutput(out);
    writeAdmin();
    writeDeltas(m_archive->getTree());
    writeDesc();
    writeDeltaTexts();
    m_writer.flush();
    setOutput(nullptr);
}

void RcsArchiveFile::writeAdmin()
{
    const DeltaArchive& a = *m_archive;
    m_writer.writeString("head\t");
    if (const Delta* head = a.getTree()->getHeadDelta())
        m_writer.writeString(head->getNumber().text());
    m_writer.writeString(";\r\n");
    if (!a.getDefaultBranch().isEmpty())
        m_writer.writeString("branch\t" + a.getDefaultBranch() + ";\r\n");
    m_writer.writeString("access");
    if (const LinkedListString* access = a.getAccessList())
        for (const String& user : *access)
            m_writer.writeString("\r\n\t" + user);
    m_writer.writeString(";\r\nsymbols");
    for (const DeltaArchive::Symbol& s : a.getSymbols())
        m_writer.writeString("\r\n\t" + s.name + ":" + s.revision);
    m_writer.writeString(";\r\nlocks");
    for (const DeltaArchive::Lock& lock : a.getLocks())
        m_writer.writeString("\r\n\t" + lock.user + ":" + lock.delta->getNumber().text());
    // The semicolon that closes the locks list is written here or just below: the result is
    // "locks; strict;" with strict locking and "locks;" without.
    if (a.getStrictLocks() != 0)
        m_writer.writeString("; strict");
    m_writer.writeString(";\r\n");
    if (!a.getComment().isEmpty()) {
        m_writer.writeString("comment\t");
        m_writer.writeAtString(a.getComment(), false);
        m_writer.writeString(";\r\n");
    }
    if (a.getExpand() != 0) {
        // The mode indexes kExpandModes, so a value outside the table throws instead of being
        // looked up. Mode 0 writes no phrase at all.
        if (a.getExpand() < 0 || a.getExpand() >= kExpandModeCount)
            throw ERcsLex(LexError::UnknownExpandMode, String::valueOf(a.getExpand()));
        m_writer.writeString("expand\t");
        m_writer.writeAtString(kExpandModes[a.getExpand()], false);
        m_writer.writeString(";\r\n");
    }
    m_writer.writeString(a.getIgnored());
    m_writer.writeString("\r\n");
}

void RcsArchiveFile::writeDeltaHeader(const Delta* delta, const Delta* next)
{
    m_writer.writeString("\r\n" + delta->getNumber().text() + "\r\ndate\t" +
                         dateToRcsString(delta->getDate()) + ";\tauthor " + delta->getAuthor() + ";\tstate " +
                         delta->getState() + ";\r\nbranches");
    for (int b = 0; b < delta->getBranchCount(); ++b)
        if (const Delta* first = delta->getBranch(b)->getTailDelta())
            m_writer.writeString("\r\n\t" + first->getNumber().text());
    m_writer.writeString(";\r\nnext\t");
    if (next)
        m_writer.writeString(next->getNumber().text());
    m_writer.writeString(";\r\n");
    m_writer.writeString(delta->getIgnored());
}

void RcsArchiveFile::writeDeltas(Branch* branch)
{
    const Branch* trunk = m_archive->getTree();
    std::vector<Branch*> pending{branch};
    while (!pending.empty()) {
        Branch* current = pending.back();
        pending.pop_back();
        const std::vector<Delta*> chain = fileOrder(current, current == trunk);
        // The next phrase names the following delta in file order: the older neighbour on the
        // trunk, the newer one on a side branch, and nothing for the last.
        for (std::size_t i = 0; i < chain.size(); ++i)
            writeDeltaHeader(chain[i], i + 1 < chain.size() ? chain[i + 1] : nullptr);
        const std::vector<Branch*> after = branchesAfter(chain);
        pending.insert(pending.end(), after.rbegin(), after.rend());
    }
}

void RcsArchiveFile::writeDesc()
{
    m_writer.writeString("\r\n\r\ndesc\r\n");
    m_writer.writeAtString(m_archive->getDescription(), false);
    m_writer.writeString("\r\n");
}

void RcsArchiveFile::writeDeltaTextHeader(const Delta* delta)
{
    m_writer.writeString("\r\n\r\n" + delta->getNumber().text() + "\r\nlog\r\n");
    m_writer.writeAtString(delta->getLog(), true);
    // The opening @ of the text string is left unclosed. The caller writes the body with each @
    // doubled and then the closing one.
    m_writer.writeString("\r\ntext\r\n@");
}

void RcsArchiveFile::writeDeltaText(const Delta* delta)
{
    // Looked up before the header is written, so a missing text does not leave half an entry
    // behind.
    const String* text = getDeltaText(delta);
    if (!text)
        throw ERcsArchive("no stored text for revision " + delta->getNumber().toString());
    writeDeltaTextHeader(delta);
    m_writer.writeDoubled('@', *text, false);
    m_writer.writeString("@\r\n");
}

// Writes a new text for one delta straight from the source, without storing it in m_texts. Marking
// it as written keeps the walk from copying an old text for the same revision and satisfies the
// check in finishDeltaTexts.
void RcsArchiveFile::writeRevisionText(Delta* delta, InputStream* source, bool isEditScript)
{
    if (!m_writer.hasOutput())
        throw ERcsArchive("The archive is not open for writing");
    writeDeltaTextHeader(delta);
    if (isEditScript) {
        writeEditScript(source);
    } else {
        StreamBytes bytes(source);
        for (std::string_view run = bytes.peek(); !run.empty(); run = bytes.peek()) {
            m_writer.writeDoubled('@', run, false);
            bytes.take(run.size());
            m_writer.drain();
        }
    }
    m_writer.writeString("@\r\n");
    m_written.insert(delta);
    m_writer.drain();
}

// Command lines lose every CR and end with LF alone (GNU rlog refuses CR there); inserted
// lines are kept byte for byte. A last inserted line without LF ends the script.
void RcsArchiveFile::writeEditScript(InputStream* source)
{
    StreamBytes bytes(source);
    // One line: its bytes and whether an LF ended it.
    const auto readLine = [&bytes](std::string& line) {
        line.clear();
        // A run may end in the middle of a line, so pieces are gathered until an LF turns up. At
        // the end of the source the result is false, and line holds whatever was left, possibly
        // nothing.
        for (std::string_view run = bytes.peek(); !run.empty(); run = bytes.peek()) {
            const std::size_t lf = run.find('\n');
            if (lf != std::string_view::npos) {
                line.append(run.substr(0, lf + 1));
                bytes.take(lf + 1);
                return true;
            }
            line.append(run);
            bytes.take(run.size());
        }
        return false;
    };
    std::string line;
    for (;;) {
        const bool ended = readLine(line);
        // The source may end only between commands; a command line cut off before its LF is an
        // error.
        if (line.empty())
            return;
        if (!ended)
            throw ERcsEdit(EditError::UnexpectedEof);
        std::erase(line, '\r');
        EditCommand command;
        const bool insert = command.parse(line.substr(0, line.size() - 1));
        m_writer.writeBytes(line);
        if (!insert)
            continue;
        // An insert command is followed by as many text lines as its count says. They must be
        // consumed here, or they would be parsed as commands.
        for (int i = 0; i < command.getCount(); ++i) {
            const bool complete = readLine(line);
            m_writer.writeDoubled('@', line, false);
            m_writer.drain();
            if (!complete) {
                // For a count of 2 with the lines "x" and "y", where "y" has no LF, the end comes
                // at i = 1; the line is not empty and 2 < 2 is false, so the script ends normally.
                // An end at "x" would throw.
                if (line.empty() || i + 1 < command.getCount())
                    throw ERcsEdit(EditError::UnexpectedEof);
                return;
            }
        }
    }
}

void RcsArchiveFile::writeDeltaTexts()
{
    // The order read is kept while it still covers exactly the deltas of the tree.
    const MainBranch* trunk = m_archive->getTree();
    // m_textOrder holds each delta once, so an equal count with all of them in the tree means both
    // are the same set. A delta added without a text, or one removed from the tree, breaks this,
    // and the order is then worked out from the tree.
    bool readOrderHolds = collectDeltas(trunk).size() == m_textOrder.size();
    for (const Ref<Delta>& d : m_textOrder)
        readOrderHolds &= d->getMainBranch() == trunk;
    if (readOrderHolds) {
        for (const Ref<Delta>& d : m_textOrder)
            writeDeltaText(d.get());
        return;
    }

    for (const Delta* d : deltaTextOrder(trunk))
        writeDeltaText(d);
}

} // namespace olv::rcs
