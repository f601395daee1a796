/*
 * Presents the messages of a mailbox as workspace files and streams their text. DbxFileSetType
 * finds a file's DbxMessage by the message number the file carries, and size, existence, info and
 * stream are all drawn from that message. DbxInputStream keeps a reference to the message and
 * copies its text piece by piece as it is read.
 */
#include "archives/DbxFileSet.h"

#include "archives/DbxMessage.h"
#include "archives/ObjectDbx.h"

#include <algorithm>
#include <climits>

namespace olv::archives {

using workspace::DataFile;

// The number goes into both the name and the base class: message 3 is named "e-mail3.mail".
DbxDataFile::DbxDataFile(int message)
    : UndatedMemberFile("e-mail" + String::valueOf(message) + ".mail", message)
{}

RootDbxFileSet::RootDbxFileSet() : ArchiveRootSet("Outlook Express")
{
    m_fileCount = 0;
}

DbxMessage* DbxFileSetType::messageOf(DataFile* file) const
{
    auto* message = dynamic_cast<DbxDataFile*>(file);
    // Null stands for a file of another class as well as for a missing mailbox; getSize turns it
    // into 0 and openInputStream into no stream.
    return message && m_mailbox ? m_mailbox->getMessage(message->getMessageNumber()) : nullptr;
}

Ref<IFileInfo> DbxFileSetType::getFileInfo(DataFile* file)
{
    auto* message = dynamic_cast<DbxDataFile*>(file);
    if (!message)
        return nullptr;
    return make<DbxFileInfo>(Ref<DbxDataFile>(message), Ref<DbxMessage>(messageOf(file)));
}

int DbxFileSetType::getSize(DataFile* file)
{
    const DbxMessage* message = messageOf(file);
    return message ? static_cast<int>(message->getTextLength()) : 0;
}

bool DbxFileSetType::fileExists(DataFile* file)
{
    const DbxMessage* message = messageOf(file);
    return message && message->getTextLength() > 0;
}

Ref<InputStream> DbxFileSetType::openInputStream(DataFile* file)
{
    DbxMessage* message = messageOf(file);
    return message ? make<DbxInputStream>(Ref<DbxMessage>(message)) : nullptr;
}

// The base class is initialised first, so the length is read before the message is moved into the
// member.
DbxFileInfo::DbxFileInfo(Ref<DbxDataFile> file, Ref<DbxMessage> message)
    : ArchiveMemberInfo(std::move(file), message ? message->getTextLength() : 0),
      m_message(std::move(message))
{}

// The length is taken from the member because the parameter has already been moved from. A null
// message gives length 0, so read returns -1 before it would use the pointer.
DbxInputStream::DbxInputStream(Ref<DbxMessage> message)
    : m_message(std::move(message)), m_length(m_message ? m_message->getTextLength() : 0)
{}

int DbxInputStream::available()
{
    return static_cast<int>(m_length - m_position);
}

int DbxInputStream::read()
{
    std::uint8_t byte = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for the -1 of the
    // end.
    return read(&byte, 0, 1) == 1 ? byte : -1;
}

int DbxInputStream::read(void* buffer, int offset, int length)
{
    if (length <= 0)
        return 0;
    const std::int64_t remaining = m_length - m_position;
    if (remaining <= 0)
        return -1;
    const int wanted = static_cast<int>(std::min<std::int64_t>(length, remaining));
    const int copied = m_message->copyText(m_position, static_cast<std::uint8_t*>(buffer) + offset, wanted);
    // A short copy gives -1, as the end of the text does, and leaves the position unchanged.
    if (copied != wanted)
        return -1;
    m_position += copied;
    return copied;
}

std::int64_t DbxInputStream::skip(std::int64_t n)
{
    // A negative count moves nothing, and a large one stops at the end: at position 90 of 100,
    // skip(50) returns 10.
    const std::int64_t step = std::clamp<std::int64_t>(n, 0, m_length - m_position);
    m_position += step;
    return step;
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::DbxFileSet>;
template class olv::ClassRecord<olv::archives::DbxFileSetType>;
template class olv::ClassRecord<olv::archives::DbxInputStream>;
