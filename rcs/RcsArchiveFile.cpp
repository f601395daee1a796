#include "rcs/RcsArchiveFile.h"

#include "rcs/ERcs.h"
#include "rcs/RcsDate.h"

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
    std::vector<Branch*> after;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (int b = 0; b < (*it)->getBranchCount(); ++b)
            after.push_back((*it)->getBranch(b));
    return after;
}

} // namespace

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

RcsArchiveFile::RcsArchiveFile(DeltaArchive* archive) : m_archive(archive)
{
    for (Delta* delta : collectDeltas(m_archive->getTree()))
        registerDelta(delta);
}

// ---- delta table ----

Delta* RcsArchiveFile::getOrCreateDelta(const String& revision)
{
    auto [it, added] = m_deltas.try_emplace(revision);
    if (added)
        it->second = MainBranch::newDelta(revision);
    return it->second.get();
}

bool RcsArchiveFile::registerDelta(Delta* delta)
{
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
    if (m_archive->getTree()->getDeltaCount() == 0) {
        parseAll(in);
        return;
    }
    m_lexer.setInput(in);
    m_lexer.seekKeyword("desc");
    m_lexer.skipString();
}

void RcsArchiveFile::parseAll(InputStream* in)
{
    m_archive->removeAll();
    m_deltas.clear();
    m_placed.clear();
    m_branchFirst.clear();
    m_texts.clear();
    m_textOrder.clear();
    m_head = nullptr;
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
    m_head = readDeltaNumber();
    m_lexer.expectSemicolon("head");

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
        int mode = 0;
        while (mode < kExpandModeCount && expand != kExpandModes[mode])
            ++mode;
        if (mode == kExpandModeCount)
            throw ERcsLex(LexError::UnknownExpandMode, expand);
        m_archive->setExpand(mode);
    }

    m_archive->setIgnored(m_lexer.readNewPhrases("desc"));
}

// A trunk revision has two fields; a side branch's revisions have two more than the delta it
// sprouts from, start with that delta's number and share one branch number.
void RcsArchiveFile::checkPlacement(const Delta* delta, const Branch* branch, const Delta* first) const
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
    m_branchFirst[trunk] = m_head;
    // Branch by branch in the order the headers come; a side branch's headers follow its
    // branch point's chain, so a stack replaces recursion.
    while (!pending.empty()) {
        Branch* branch = pending.back();
        pending.pop_back();
        const bool onTrunk = branch == trunk;
        Delta* const first = m_branchFirst[branch];
        std::vector<Delta*> chain;
        for (Delta* expected = first; expected;) {
            Delta* delta = readDeltaNumber();
            if (!delta)
                throw ERcsLex(LexError::DeltaNotFound, shown(expected->getNumber().toString()));
            if (delta != expected)
                throw ERcsLex(LexError::DeltaNumberCorrupted, "revision " + shown(delta->toString()) +
                                                                  " where " + shown(expected->toString()) +
                                                                  " was expected");
            if (!m_placed.insert(delta).second)
                throw ERcsLex(LexError::DeltaNumberCorrupted,
                              "revision " + shown(delta->toString()) + " is listed twice");
            checkPlacement(delta, branch, first);
            parseDeltaHeader(delta);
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
        pending.insert(pending.end(), after.rbegin(), after.rend());
    }
    // Every revision named by a lock must have a header.
    for (const DeltaArchive::Lock& lock : m_archive->getLocks())
        if (!m_placed.count(lock.delta.get()))
            throw ERcsLex(LexError::DeltaNotFound, shown(lock.delta->toString()));
}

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
    while (m_lexer.skipWhitespace()) {
        m_lexer.nextToken();
        const String number = m_lexer.takeNum();
        if (number.isEmpty())
            throw ERcsLex(LexError::DeltaNumberCorrupted);
        checkRevisionNumber(number);
        const auto it = m_deltas.find(number);
        if (it == m_deltas.end() || !m_placed.count(it->second.get()))
            throw ERcsLex(LexError::DeltaNotFound, shown(number));
        Delta* delta = it->second.get();
        if (m_texts.count(delta))
            throw ERcsLex(LexError::DuplicateLog, number);
        m_lexer.expectKeywordString("log");
        String log = m_lexer.readString();
        // The writer ends every non-empty log with a line end; taking it off here keeps logs
        // from growing by one line end per rewrite.
        if (log.endsWith("\n"))
            log = log.substring(0, log.length() - 1);
        delta->setLog(log);
        m_lexer.nextToken();
        m_lexer.skipToKeyword("text");
        m_lexer.expectKeywordString("text");
        setDeltaText(delta, m_lexer.readRawString());
    }
    for (const Delta* delta : m_placed)
        if (!m_texts.count(delta))
            throw ERcsLex(LexError::MissingLog, delta->getNumber().toString());
}

// ---- stored texts ----

const String* RcsArchiveFile::getDeltaText(const Delta* delta) const
{
    const auto it = m_texts.find(delta);
    return it == m_texts.end() ? nullptr : &it->second.text;
}

void RcsArchiveFile::setDeltaText(Delta* delta, String text)
{
    auto [it, added] = m_texts.try_emplace(delta);
    it->second.delta = delta;
    it->second.text = std::move(text);
    if (added)
        m_textOrder.push_back(Ref<Delta>(delta));
}

// ---- writing ----

void RcsArchiveFile::setOutput(OutputStream* out)
{
    m_writer.setOutput(out);
}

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
    if (a.getStrictLocks() != 0)
        m_writer.writeString("; strict");
    m_writer.writeString(";\r\n");
    if (!a.getComment().isEmpty()) {
        m_writer.writeString("comment\t");
        m_writer.writeAtString(a.getComment(), false);
        m_writer.writeString(";\r\n");
    }
    if (a.getExpand() != 0) {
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

void RcsArchiveFile::writeDeltaText(const Delta* delta)
{
    const String* text = getDeltaText(delta);
    if (!text)
        throw ERcsArchive("no stored text for revision " + delta->getNumber().toString());
    m_writer.writeString("\r\n\r\n" + delta->getNumber().text() + "\r\nlog\r\n");
    m_writer.writeAtString(delta->getLog(), true);
    m_writer.writeString("\r\ntext\r\n");
    m_writer.writeAtString(*text, false);
    m_writer.writeString("\r\n");
}

void RcsArchiveFile::writeDeltaTexts()
{
    // The order read is kept while it still covers exactly the deltas of the tree.
    const MainBranch* trunk = m_archive->getTree();
    bool readOrderHolds = collectDeltas(trunk).size() == m_textOrder.size();
    for (const Ref<Delta>& d : m_textOrder)
        readOrderHolds &= d->getMainBranch() == trunk;
    if (readOrderHolds) {
        for (const Ref<Delta>& d : m_textOrder)
            writeDeltaText(d.get());
        return;
    }

    // RCS's order: each delta in the order its text is applied, followed by the texts of its
    // side branches, the newest branch first.
    struct Frame {
        const Branch* branch;
        int index;
    };
    std::vector<Frame> frames{{trunk, 0}};
    while (!frames.empty()) {
        Frame& top = frames.back();
        const Branch* b = top.branch;
        const int n = b->getDeltaCount();
        if (top.index == n) {
            frames.pop_back();
            continue;
        }
        const int i = top.index++;
        const Delta* d = b->getDelta(b == trunk ? i : n - 1 - i);
        writeDeltaText(d);
        for (int k = 0; k < d->getBranchCount(); ++k)
            frames.push_back({d->getBranch(k), 0});
    }
}

} // namespace olv::rcs
