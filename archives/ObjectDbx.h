// Mailbox files: the parsed mailbox and its two readers.
//
// ParserDbx reads the mailbox into an ObjectDbx: every message listed in its index trees, in
// walk order (tree 1 first; in a tree, a node's child subtree, then each entry followed by its
// child's subtree), as a DbxMessage with its blocks, and a RootDbxFileSet "Outlook Express"
// (child 0) with a file "e-mail<n>.mail" per message n. What cannot be read (a node, record
// or block outside the file, a loop) is named in the archive log; a message whose indexed
// information is damaged keeps its number and file, empty.
//
// ViewerDbx shows the records: "FileHeader" with its "Unknown" rest, "FileInfo" for a mailbox
// of messages, a "Tree" per index tree with its nodes (child nodes under their parent), a
// "Message Info" per entry with the record, its decoded fields and its "Message Body" blocks,
// and what follows the last read as one nameless block. What cannot be read shows as a line
// of text in its place.
#pragma once

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

namespace olv::archives {

class DbxMessage;
class RootDbxFileSet;

class ObjectDbx : public Extends<ObjectDbx, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectDbx";
    ObjectDbx();
    ~ObjectDbx() override;

    VectorObject* getMessages() const { return m_messages.get(); }
    void addMessage(Ref<DbxMessage> message);
    // The message of that number, or none outside the list.
    DbxMessage* getMessage(int number) const;
    RootDbxFileSet* getRootFileSet() const;

private:
    Ref<VectorObject> m_messages;
};

class ParserDbx : public Extends<ParserDbx, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserDbx";
    ParserDbx();
    // The ObjectDbx, or none when the data does not start with the mailbox signature.
    Ref<Object> parse(const String& name) override;
};

class ViewerDbx : public Extends<ViewerDbx, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerDbx";
    ViewerDbx();
    // The structure tree, or none when the data does not start with the mailbox signature.
    Ref<Object> parse(const String& name) override;

private:
    class TreeBuilder;
    void readHeader(ObjectVector* root);
    void readFileInfo(ObjectVector* root);
    void readMessageInfo(ObjectVector* parent, std::uint32_t at);
    void readMessageBody(ObjectVector* parent, std::uint32_t first);
};

// Registers the mailbox classes; a second call changes nothing.
void registerDbxClasses();

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ObjectDbx>;
extern template class olv::ClassRecord<olv::archives::ParserDbx>;
extern template class olv::ClassRecord<olv::archives::ViewerDbx>;
