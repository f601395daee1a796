// The C twin of archives.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

// Gives byte-exact views of the headers and records found in Zip, Cab, Gzip, Dbx, Tar and compound
// (Stg) files. There are no functions here: a reader overlays a struct on the bytes, takes lengths
// and offsets from it, and uses them to find the next record. Apart from Dbx_TreeNode, which
// embeds its body entries, the records are tied together only by those stored values. Packing
// keeps each offset equal to the one on disk, so reordering, widening or dropping a member shifts
// whatever follows it.
struct __attribute__((packed)) Zip_FileHeader {
    uint32_t signature;
    uint16_t version_needed_to_extract;
    uint16_t general_purpose_bit_flag;
    uint16_t compression_method;
    uint16_t last_mod_file_time;
    uint16_t last_mod_file_date;
    uint32_t crc_32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
    // Both lengths are needed to get past the header: the name starts at byte 30, the extra field
    // follows it, and the data comes after both. With a name of 5 and an extra field of 4, the
    // data starts at 30 + 5 + 4 = 39.
    uint16_t file_name_length;
    uint16_t extra_field_length;
    char file_name[];
};

struct __attribute__((packed)) Zip_ExtraHeader {
    uint16_t Header_ID;
    // Counts only the bytes after these two members, so the next extra record is 4 + Data_Size
    // bytes on.
    uint16_t Data_Size;
    uint8_t extra_data[];
};

// Trails the compressed data when the sizes were not known as the local header was written. It
// begins at the checksum, so a reader that meets the optional signature in front must step over
// those four bytes first.
struct __attribute__((packed)) Zip_DataDescriptor {
    uint32_t crc_32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
};

struct __attribute__((packed)) Zip_CentralDir {
    uint32_t signature;
    uint16_t version_made_by;
    uint16_t version_needed_to_extract;
    uint16_t general_purpose_bit_flag;
    uint16_t compression_method;
    uint16_t last_mod_file_time;
    uint16_t last_mod_file_date;
    uint32_t crc_32;
    uint32_t compressed_size;
    uint32_t uncompressed_size;
    uint16_t file_name_length;
    uint16_t extra_field_length;
    // Third of the variable parts after the fixed 46 bytes. The next entry lies at 46 plus the
    // name, extra and comment lengths; leaving out the comment would land inside this entry.
    uint16_t file_comment_length;
    uint16_t disk_number_start;
    uint16_t internal_file_attributes;
    uint32_t external_file_attributes;
    uint32_t relative_offset_of_local_header;
    char file_name[];
};

struct __attribute__((packed)) Zip_DigitalSignature {
    uint32_t signature;
    uint16_t size_of_data;
    uint8_t signature_data[];
};

struct __attribute__((packed)) Zip_Zip64EndOfCentralDir {
    uint32_t signature;
    // Leaves out the signature and this field itself, 12 bytes together. For the 56 bytes declared
    // here the stored value is therefore 44.
    int64_t size_of_zip64_end_of_central_directory_record;
    uint16_t version_made_by;
    uint16_t version_needed_to_extract;
    uint32_t number_of_this_disk;
    uint32_t number_of_the_disk_with_the_start_of_the_central_directory;
    int64_t total_number_of_entries_in_the_central_directory_on_this_disk;
    int64_t total_number_of_entries_in_the_central_directory;
    int64_t size_of_the_central_directory;
    int64_t offset_of_start_of_central_directory_with_respect_to_the_starting_disk_number;
};

struct __attribute__((packed)) Zip_Zip64EndOfCentralDirLocator {
    uint32_t signature;
    uint32_t number_of_the_disk_with_the_start_of_the_zip64_end_of_central_directory;
    // Points at the Zip64 end record, not at the central directory, so reaching the directory
    // takes two steps: this locator, then that record.
    int64_t relative_offset_of_the_zip64_end_of_central_directory_record;
    uint32_t total_number_of_disks;
};

// Fixed part is 22 bytes, and the comment after it has a variable length. A reader therefore
// searches backwards from the end of the file for the signature instead of assuming a fixed
// position.
struct __attribute__((packed)) Zip_EndOfCentralDir {
    uint32_t signature;
    uint16_t number_of_this_disk;
    uint16_t number_of_the_disk_with_the_start_of_the_central_directory;
    uint16_t total_number_of_entries_in_the_central_directory_on_this_disk;
    uint16_t total_number_of_entries_in_the_central_directory;
    uint32_t size_of_the_central_directory;
    uint32_t offset_of_start_of_central_directory_with_respect_to_the_starting_disk_number;
    uint16_t zip_file_comment_length;
    char zip_file_comment[];
};

struct __attribute__((packed)) Cab_Header {
    uint32_t signature;
    uint32_t header_checksum;
    uint32_t cab_size;
    uint32_t folders_checksum;
    uint32_t file_offset;
    uint32_t file_checksum;
    uint8_t version_minor;
    uint8_t version_major;
    uint16_t folder_count;
    uint16_t file_count;
    // The bits member is empty here, so the flags can be tested only through value; the union
    // still takes the two bytes of value.
    union {
        uint16_t value;
        struct {
        } bits;
    } flags;
    uint16_t setID;
    uint16_t cabinet_index;
};

struct __attribute__((packed)) Cab_Reserved {
    uint16_t header_reserved;
    uint8_t folder_reserved;
    uint8_t data_reserved;
};

struct __attribute__((packed)) Cab_Folder {
    uint32_t data_offset;
    uint16_t block_count;
    uint16_t compress_type;
};

// The fixed part is 16 bytes and the name after it has no stored length. It ends at its zero byte,
// and the next entry starts right behind that.
struct __attribute__((packed)) Cab_Entry {
    uint32_t size_uncompressed;
    // Counts from the start of the folder's uncompressed data, so it cannot be used as a position
    // in the cabinet file.
    uint32_t folder_offset;
    uint16_t folder_index;
    uint16_t date;
    uint16_t time;
    union {
        uint16_t value;
        struct {
        } bits;
    } attribs;
    char file_name[];
};

struct __attribute__((packed)) Cab_Data {
    uint32_t checksum;
    // Gives the distance to the next block, while size_uncompressed gives the room its output
    // needs.
    uint16_t size_compressed;
    uint16_t size_uncompressed;
};

struct __attribute__((packed)) Gzip_Header {
    uint16_t signature;
    uint8_t compression_method;
    // One byte seen whole or as bits. With the lowest bit allocated first, a value of 0x0C sets
    // has_extra and has_file_name. The optional parts follow the ten-byte header in the order
    // extra, name, comment, checksum, so each one present must be passed to reach the next.
    union {
        uint8_t value;
        struct {
            uint8_t is_text : 1;
            uint8_t has_crc16 : 1;
            uint8_t has_extra : 1;
            uint8_t has_file_name : 1;
            uint8_t has_comment : 1;
            uint8_t reserved : 3;
        } bits;
    } flags;
    uint32_t modification_time;
    uint8_t extra_flags;
    uint8_t os;
};

struct __attribute__((packed)) Gzip_Extra {
    uint16_t size;
    uint8_t extra_data[];
};

struct __attribute__((packed)) Dbx_FileHeader {
    uint32_t signature;
    uint32_t clsid;
    uint32_t file_info_length;
    uint32_t unknown_2;
    uint32_t last_variable_segment;
    uint32_t variable_segment_length;
    uint32_t last_variable_segment_used_space;
    uint32_t last_tree_segment;
    uint32_t tree_segment_length;
    uint32_t last_tree_segment_used_space;
    uint32_t last_message_segment;
    uint32_t message_segment_length;
    uint32_t last_message_segment_used_space;
    uint32_t deleted_message_list;
    uint32_t deleted_tree_list;
    uint32_t unknown_3;
    uint32_t middle_sector_used_space;
    uint32_t middle_sector_reusable_space;
    uint32_t last_tree_entry_index;
    uint32_t unknown_4;
    uint32_t unknown_5;
    uint32_t unknown_6;
    uint32_t first_folder_list_node;
    uint32_t last_folder_list_node;
    uint32_t unknown_7;
    uint32_t unknown_8;
    uint32_t used_space;
    uint32_t tree_count;
    uint32_t unknown_9;
    uint32_t message_conditions;
    uint32_t folder_conditions;
    // The unknown members and arrays hold the place of their bytes. This one covers bytes 124 to
    // 175, which puts tree1_count at 176; removing it would move the counts and tree members
    // below.
    uint32_t unknown_10[13];
    uint32_t tree1_count;
    uint32_t tree2_count;
    uint32_t tree3_count;
    uint32_t unknown_11[5];
    uint32_t tree1;
    uint32_t tree2;
    uint32_t tree3;
    uint32_t unknown_12[6];
    uint32_t unknown_13;
    uint32_t unknown_14;
    uint32_t unknown_15[91];
    uint32_t indexed_info_used_space;
};

struct __attribute__((packed)) Dbx_FileInfo {
    uint32_t unknown;
    uint8_t source_type;
};

struct __attribute__((packed)) Dbx_FoldersFileInfo {
    int64_t unknown;
    uint32_t unknown_1;
};

struct __attribute__((packed)) Dbx_TreeNodeBody {
    uint32_t value;
    uint32_t child_node;
    uint32_t child_stored_values;
};

struct __attribute__((packed)) Dbx_TreeNode {
    uint32_t object_marker;
    uint32_t unknown1;
    uint32_t child_node;
    uint32_t parent_node;
    uint8_t node_id;
    uint8_t body_entries;
    uint16_t unknown2;
    uint32_t child_stored_values;
    // Has 51 slots whatever body_entries says, so the struct takes 24 + 51 * 12 = 636 bytes.
    // Changing the bound or the entry type changes the size of the whole node.
    struct Dbx_TreeNodeBody body[51];
};

struct __attribute__((packed)) Dbx_MessageBlock {
    uint32_t object_marker;
    uint32_t body_length;
    uint32_t text_length;
    uint32_t next;
    char text[];
};

struct __attribute__((packed)) Dbx_IndexedInfo {
    uint32_t object_marker;
    uint32_t body_length;
    uint16_t this_length;
    uint8_t entry_count;
    uint8_t change_count;
};

// Adds up to exactly one 512-byte tar block, with the last 12 bytes filling it after prefix.
struct __attribute__((packed)) Tar_FileHeader {
    char name[100];
    uint8_t mode[8];
    uint8_t uid[8];
    uint8_t gid[8];
    // Tar stores its numbers as octal text, so these bytes must be parsed rather than read as an
    // integer. The digits 0000644 mean 420.
    uint8_t size[12];
    uint8_t mtime[12];
    // The sum is taken over the whole header with these eight bytes counted as spaces; summing
    // them as stored gives a different result.
    uint8_t chksum[8];
    uint8_t typeflag;
    char linkname[100];
    char magic[6];
    uint16_t version;
    char uname[32];
    char gname[32];
    uint8_t devmajor[8];
    uint8_t devminor[8];
    char prefix[155];
    char unknown[12];
};

struct __attribute__((packed)) Stg_Header {
    uint8_t signature[8];
    uint8_t guid[16];
    uint16_t minor_version;
    uint16_t dll_version;
    uint16_t byte_order;
    // A power of two, not a size: 9 means sectors of 1 << 9 = 512 bytes.
    uint16_t sector_shift;
    uint16_t mini_sector_shift;
    uint16_t reserved1;
    uint32_t reserved2;
    uint32_t reserved3;
    uint32_t fat_count;
    uint32_t dir_start;
    uint32_t df_signature;
    uint32_t mini_stream_max;
    uint32_t mini_fat_start;
    int32_t mini_fat_count;
    uint32_t di_fat_start;
    int32_t di_fat_count;
    // Holds the first 109 FAT sector numbers and brings the header to 76 + 109 * 4 = 512 bytes.
    // Further ones are reached through di_fat_start.
    uint32_t fat_chain[109];
};

struct __attribute__((packed)) Stg_Fat {
    // One 512-byte sector of the table. Each slot gives the sector that follows its own in a
    // chain, so slot 5 holding 9 means that 9 comes after 5.
    uint32_t sector[128];
};

// Takes 128 bytes, so a 512-byte sector holds four entries.
struct __attribute__((packed)) Stg_DirEntry {
    uint16_t name[32];
    // Counted in bytes including the terminator, not in characters: a three-letter name is stored
    // as 8.
    uint16_t name_length;
    uint8_t type;
    uint8_t node_color;
    // Sibling and child links are entry indexes, not offsets. Being signed, the all-ones marker
    // for no entry reads as -1, so test for it before indexing.
    int32_t left_sibling;
    int32_t right_sibling;
    int32_t child;
    uint8_t guid[16];
    uint32_t user_flags;
    int64_t create_time;
    int64_t modify_time;
    uint32_t sector_start;
    uint32_t size;
    uint16_t reserved;
    uint16_t padding;
};
