/*
 * Describes the mailbox's structures as named fields at fixed offsets, so that they can be looked
 * up as record types in the "Dbx" namespace. Small functions each build one ObjectFields, and
 * registerDbxRecords runs them once, enters the results and hands out plain pointers.
 * DbxMessage.cpp reads the same structures by numeric offsets, so a change of layout has to be
 * made in both places.
 */
#include "archives/DbxRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

namespace olv::archives {

namespace {

// The fields up to the last dword at 636 fill the 640 bytes of kHeaderRecordSize. The tree counts
// at 196 and the roots at 228 must agree with kTreeCountsOffset and kTreeRootsOffset, which the
// tree walk uses.
Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Dbx", "FileHeader", dbx::kHeaderRecordSize);
    f->addDword("signature", 0);
    f->addDword("clsid", 4);
    const char* const dwords[] = {"file_info_length",
                                  "unknown_2",
                                  "last_variable_segment",
                                  "variable_segment_length",
                                  "last_variable_segment_used_space",
                                  "last_tree_segment",
                                  "tree_segment_length",
                                  "last_tree_segment_used_space",
                                  "last_message_segment",
                                  "message_segment_length",
                                  "last_message_segment_used_space",
                                  "deleted_message_list",
                                  "deleted_tree_list",
                                  "unknown_3",
                                  "middle_sector_used_space",
                                  "middle_sector_reusable_space",
                                  "last_tree_entry_index",
                                  "unknown_4",
                                  "unknown_5",
                                  "unknown_6",
                                  "first_folder_list_node",
                                  "last_folder_list_node",
                                  "unknown_7",
                                  "unknown_8",
                                  "used_space",
                                  "tree_count",
                                  "unknown_9",
                                  "message_conditions",
                                  "folder_conditions"};
    // The 29 names take 4 bytes each from 28 on and end at 28 + 116 = 144, where "unknown_10"
    // starts. Adding or removing a name would shift the later ones in the list and break that
    // join.
    int offset = 28;
    for (const char* name : dwords) {
        f->addDword(name, offset);
        offset += 4;
    }
    f->addArray("unknown_10", "dword", 13, 144);
    f->addDword("tree1_count", 196);
    f->addDword("tree2_count", 200);
    f->addDword("tree3_count", 204);
    f->addArray("unknown_11", "dword", 5, 208);
    f->addDword("tree1", 228);
    f->addDword("tree2", 232);
    f->addDword("tree3", 236);
    f->addArray("unknown_12", "dword", 6, 240);
    f->addDword("unknown_13", 264);
    f->addDword("unknown_14", 268);
    f->addArray("unknown_15", "dword", 91, 272);
    f->addDword("indexed_info_used_space", 636);
    return f;
}

Ref<ObjectFields> declareFileInfo()
{
    // Five bytes only, a dword and a byte: kRegistryKeyOffset places the registry key directly
    // after them.
    auto f = newRecord("Dbx", "FileInfo", 5);
    f->addDword("unknown", 0);
    f->addByte("source_type", 4);
    return f;
}

Ref<ObjectFields> declareFoldersFileInfo()
{
    // A Windows file time takes 8 bytes, so the dword follows at 8 and the record ends at 12.
    auto f = newRecord("Dbx", "FoldersFileInfo", 12);
    f->addField("unknown", make<TypeWinNTFiletime>(), 0);
    f->addDword("unknown", 8);
    return f;
}

// One entry of a node. The tree walk reads "value" as the offset of a message's indexed
// information and "child_node" as a link that 0 leaves empty.
Ref<ObjectFields> declareTreeNodeBody()
{
    auto f = newRecord("Dbx", "TreeNodeBody", dbx::kTreeNodeBodySize);
    f->addDword("value", 0);
    f->addDword("child_node", 4);
    f->addDword("child_stored_values", 8);
    return f;
}

Ref<ObjectFields> declareTreeNode()
{
    // The header takes 24 bytes and the 51 bodies of 12 bytes take 612, together the 636 of
    // kTreeNodeSize. The array has its full size whatever "body_entries" says; that byte tells how
    // many are in use.
    auto f = newRecord("Dbx", "TreeNode", dbx::kTreeNodeSize);
    f->addDword("object_marker", 0);
    f->addDword("unknown1", 4);
    f->addDword("child_node", 8);
    f->addDword("parent_node", 12);
    f->addByte("node_id", 16);
    f->addByte("body_entries", 17);
    f->addWord("unknown2", 18);
    f->addDword("child_stored_values", 20);
    f->addArray("body", "TreeNodeBody", dbx::kTreeNodeEntries, 24);
    return f;
}

Ref<ObjectFields> declareMessageBlock()
{
    // The size is given as -1 because the text has no fixed length: the array at 16 names
    // "text_length" as the field that holds its count. The 16 bytes before it are
    // kBlockHeaderSize.
    auto f = newRecord("Dbx", "MessageBlock", -1);
    f->addDword("object_marker", 0);
    f->addDword("body_length", 4);
    f->addDword("text_length", 8);
    f->addDword("next", 12);
    f->addField("text", TypeVarArray::create(*f, "char", "text_length"), 16);
    return f;
}

Ref<ObjectFields> declareIndexedInfo()
{
    // Covers the fixed 12 bytes alone. The entries and values behind them vary with "entry_count"
    // and "body_length" and are decoded by decodeDbxIndexedInfo.
    auto f = newRecord("Dbx", "IndexedInfo", dbx::kIndexedInfoSize);
    f->addDword("object_marker", 0);
    f->addDword("body_length", 4);
    f->addWord("this_length", 8);
    f->addByte("entry_count", 10);
    f->addByte("change_count", 11);
    return f;
}

} // namespace

const DbxRecords& registerDbxRecords()
{
    // Made once per process; the namespace keeps the declarations alive. The node's body
    // names "TreeNodeBody", so that record is entered before the node is declared.
    static const DbxRecords records = [] {
        Ref<ObjectFields> all[7];
        all[0] = declareFileHeader();
        all[1] = declareFileInfo();
        all[2] = declareFoldersFileInfo();
        all[3] = declareTreeNodeBody();
        for (int i = 0; i < 4; ++i)
            all[i]->registerTypeRecord();
        all[4] = declareTreeNode();
        all[5] = declareMessageBlock();
        all[6] = declareIndexedInfo();
        for (int i = 4; i < 7; ++i)
            all[i]->registerTypeRecord();
        // The order must follow the members of DbxRecords. They all have the same pointer type, so
        // a swapped pair would compile and give callers the wrong record.
        return DbxRecords{all[0].get(), all[1].get(), all[2].get(), all[3].get(),
                          all[4].get(), all[5].get(), all[6].get()};
    }();
    return records;
}

} // namespace olv::archives
