// What get, check-out, check-in, undo check-out, synchronize and add label do to one file link:
// the engine's operations over the store of the link's archive, for the user of the root
// project, and the work file written beside itself and renamed over the old one. A work file
// that differs from every revision is never written over without the user's yes; a failure
// leaves the old work file and the old archive.
#pragma once

#include "rcs/Project.h"

#include <functional>
#include <vector>

namespace olv::rcs {

// The status words beyond those of SourceFile.
inline constexpr int kStatusDiffUnlocked = 3, kStatusDiffMerge = 5;

// What to do with a writable work file that differs from the revision: by position in the
// dialogs' "Replace Writable:" list.
enum class ReplaceWritable { Ask = 0, Replace = 1, Skip = 2, Merge = 3 };

struct GetOptions {
    String revision; // empty: the tip of the default branch
    bool makeWritable = false;
    ReplaceWritable replace = ReplaceWritable::Ask;
};

struct CheckOutOptions {
    String revision;
    bool noLocalCopy = false;
    ReplaceWritable replace = ReplaceWritable::Ask;
};

struct CheckInOptions {
    String comment;
    String version;
    String label;
    bool keepCheckedOut = false;
    bool removeLocalCopy = false;
};

// What undo check-out does with the work file, by position in its dialog's list.
enum class UndoLocalCopy { Default = 0, Replace = 1, Delete = 2, Leave = 3 };

// The answers of the five-way question: 1 Yes, 2 No, 3 Yes All, 4 No All.
using AskReplace = std::function<int(const String& path)>;

// One run of a command over one or many links: Yes All and No All hold to its end.
class WorkFileCommands {
public:
    explicit WorkFileCommands(AskReplace ask = nullptr) : m_ask(std::move(ask)) {}

    // Each answers whether the link's work file or archive changed; failures throw (ERcs, an
    // IOException) and leave the work file and the archive as they were.
    bool get(SourceFile* file, const GetOptions& options);
    bool checkOut(SourceFile* file, const CheckOutOptions& options);
    // A link without archive gets a new one. An unchanged text throws ERcsArchive code 7 and
    // keeps the lock.
    bool checkIn(SourceFile* file, const CheckInOptions& options);
    bool undoCheckOut(SourceFile* file, UndoLocalCopy localCopy);
    // Sets the status from the archive and the work file; answers it.
    int synchronize(SourceFile* file);
    // Binds a symbolic name to the revision (empty: the tip).
    void addLabel(SourceFile* file, const String& label, const String& revision);
    // The revision's text with its keywords expanded.
    std::vector<std::uint8_t> revisionText(SourceFile* file, const String& revision);

private:
    bool mayReplace(const String& path);

    AskReplace m_ask;
    int m_sticky = 0; // 3 Yes All or 4 No All once answered
    bool m_conflicts = false;
};

// The links of a folder, and with recursive those of its sub-folders, in tree order.
std::vector<Ref<SourceFile>> linksOf(Project* folder, bool recursive);

// Replaces the file with the bytes through a new file beside it, keeping its permission bits
// apart from the write bits, which writable sets for the owner or clears for all.
void replaceWorkFile(const String& path, std::span<const std::uint8_t> bytes, bool writable);

// The merge of a changed work text with the change from base to revision, as diff3 -m -E
// makes it with the three labels; conflicts answer true.
bool mergeTexts(const std::vector<std::uint8_t>& work, const std::vector<std::uint8_t>& base,
                const std::vector<std::uint8_t>& revision, const std::vector<String>& labels,
                std::vector<std::uint8_t>& merged);

} // namespace olv::rcs
