/*
 * Declares the layouts of the ZIP records and registers them once, on the first call of
 * registerZipRecords. Each declare function builds one record from fixed fields at explicit byte
 * offsets, followed where needed by arrays whose lengths are read from earlier fields. The
 * finished set is handed out as plain pointers, one for each record.
 */
#include "archives/ZipRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

namespace olv::archives {

namespace {

// The size -1 marks a record whose length depends on its data. The fixed part is 30 bytes, so the
// name starts at offset 30. The extra field has only its length here; its blocks have the
// ExtraHeader record.
Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Zip", "FileHeader", -1);
    f->addDword("signature", 0);
    f->addWord("version_needed_to_extract", 4);
    f->addWord("general_purpose_bit_flag", 6);
    f->addWord("compression_method", 8);
    f->addWord("last_mod_file_time", 10);
    f->addWord("last_mod_file_date", 12);
    f->addDword("crc_32", 14);
    f->addDword("compressed_size", 18);
    f->addDword("uncompressed_size", 22);
    f->addWord("file_name_length", 26);
    f->addWord("extra_field_length", 28);
    // The last argument names the count field declared above, so renaming that field means
    // changing both strings.
    addCountedArray(*f, "file_name", "char", "file_name_length");
    return f;
}

// One block of an extra field. Data_Size leaves out the 4 bytes of the block's own header: a value
// of 5 makes a block of 9 bytes.
Ref<ObjectFields> declareExtraHeader()
{
    auto f = newRecord("Zip", "ExtraHeader", -1);
    f->addWord("Header_ID", 0);
    f->addWord("Data_Size", 2);
    addCountedArray(*f, "extra_data", "byte", "Data_Size");
    return f;
}

// Has no field for the signature that may precede a descriptor; where one is present, this record
// starts 4 bytes after it.
Ref<ObjectFields> declareDataDescriptor()
{
    auto f = newRecord("Zip", "DataDescriptor", 12);
    f->addDword("crc_32", 0);
    f->addDword("compressed_size", 4);
    f->addDword("uncompressed_size", 8);
    return f;
}

Ref<ObjectFields> declareCentralDir()
{
    auto f = newRecord("Zip", "CentralDir", -1);
    f->addDword("signature", 0);
    f->addWord("version_made_by", 4);
    f->addWord("version_needed_to_extract", 6);
    f->addWord("general_purpose_bit_flag", 8);
    f->addWord("compression_method", 10);
    f->addWord("last_mod_file_time", 12);
    f->addWord("last_mod_file_date", 14);
    f->addDword("crc_32", 16);
    f->addDword("compressed_size", 20);
    f->addDword("uncompressed_size", 24);
    f->addWord("file_name_length", 28);
    f->addWord("extra_field_length", 30);
    f->addWord("file_comment_length", 32);
    f->addWord("disk_number_start", 34);
    f->addWord("internal_file_attributes", 36);
    f->addDword("external_file_attributes", 38);
    f->addDword("relative_offset_of_local_header", 42);
    // The arrays carry no offsets: each begins where the one before it ends, so their order is
    // part of the layout. With a name of 5 bytes, no extra field and a comment of 3, the name is
    // at 46, the comment at 51, and the record is 54 bytes long.
    addCountedArray(*f, "file_name", "char", "file_name_length");
    addCountedArray(*f, "extra_field", "byte", "extra_field_length");
    addCountedArray(*f, "file_comment", "char", "file_comment_length");
    return f;
}

Ref<ObjectFields> declareDigitalSignature()
{
    auto f = newRecord("Zip", "DigitalSignature", -1);
    f->addDword("signature", 0);
    f->addWord("size_of_data", 4);
    addCountedArray(*f, "signature_data", "byte", "size_of_data");
    return f;
}

// The counts, size and offset that EndOfCentralDir holds in 16 and 32 bits are 8 bytes wide here.
// The last field starts at 48 and so ends at the fixed size of 56.
Ref<ObjectFields> declareZip64End()
{
    auto f = newRecord("Zip", "Zip64EndOfCentralDir", kZipZip64EndSize);
    f->addDword("signature", 0);
    f->addLong("size_of_zip64_end_of_central_directory_record", 4);
    f->addWord("version_made_by", 12);
    f->addWord("version_needed_to_extract", 14);
    f->addDword("number_of_this_disk", 16);
    f->addDword("number_of_the_disk_with_the_start_of_the_central_directory", 20);
    f->addLong("total_number_of_entries_in_the_central_directory_on_this_disk", 24);
    f->addLong("total_number_of_entries_in_the_central_directory", 32);
    f->addLong("size_of_the_central_directory", 40);
    f->addLong("offset_of_start_of_central_directory_with_respect_to_the_starting_disk_number", 48);
    return f;
}

Ref<ObjectFields> declareZip64Locator()
{
    auto f = newRecord("Zip", "Zip64EndOfCentralDirLocator", kZipZip64LocatorSize);
    f->addDword("signature", 0);
    f->addDword("number_of_the_disk_with_the_start_of_the_zip64_end_of_central_directory", 4);
    f->addLong("relative_offset_of_the_zip64_end_of_central_directory_record", 8);
    f->addDword("total_number_of_disks", 16);
    return f;
}

// The fixed part ends at 22, after the comment's length; a comment of 10 bytes makes the record 32
// bytes long.
Ref<ObjectFields> declareEnd()
{
    auto f = newRecord("Zip", "EndOfCentralDir", -1);
    f->addDword("signature", 0);
    f->addWord("number_of_this_disk", 4);
    f->addWord("number_of_the_disk_with_the_start_of_the_central_directory", 6);
    f->addWord("total_number_of_entries_in_the_central_directory_on_this_disk", 8);
    f->addWord("total_number_of_entries_in_the_central_directory", 10);
    f->addDword("size_of_the_central_directory", 12);
    f->addDword("offset_of_start_of_central_directory_with_respect_to_the_starting_disk_number", 16);
    f->addWord("zip_file_comment_length", 20);
    addCountedArray(*f, "zip_file_comment", "char", "zip_file_comment_length");
    return f;
}

} // namespace

const ZipRecords& registerZipRecords()
{
    // Made once per process; the namespace keeps the declarations alive.
    static const ZipRecords records = [] {
        // Must keep the order of the members of ZipRecords, which is filled by position below. The
        // members share one type, so a swapped pair would still compile and show records with the
        // wrong layout.
        const Ref<ObjectFields> all[] = {
            declareFileHeader(),       declareExtraHeader(), declareDataDescriptor(), declareCentralDir(),
            declareDigitalSignature(), declareZip64End(),    declareZip64Locator(),   declareEnd()};
        // Has to happen before the array's references go away at the end of the lambda, since only
        // plain pointers are returned.
        for (const Ref<ObjectFields>& f : all)
            f->registerTypeRecord();
        return ZipRecords{all[0].get(), all[1].get(), all[2].get(), all[3].get(),
                          all[4].get(), all[5].get(), all[6].get(), all[7].get()};
    }();
    return records;
}

} // namespace olv::archives
