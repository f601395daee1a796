// The C twin of images.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Png_FileHeader {
    uint8_t signature[8];
};

// PNG stores integers big-endian and these fields hold the raw bytes, so a little-endian host must
// swap them before use. length counts the chunk's data alone: the whole chunk takes 8 + length + 4
// bytes, the last four being its CRC.
struct __attribute__((packed)) Png_Chunk {
    uint32_t length;
    uint32_t type;
};

// The first two fields repeat Png_Chunk, so the record starts at the chunk's length, not after its
// header. crc lies at offset 21 of 25 bytes; without packing, three bytes would slip in before it.
struct __attribute__((packed)) Png_ImageHeader {
    uint32_t length;
    uint32_t type;
    uint32_t width;
    uint32_t height;
    uint8_t bit_depth;
    uint8_t color_type;
    uint8_t compression_method;
    uint8_t filter_method;
    uint8_t interlace_method;
    uint32_t crc;
};

struct __attribute__((packed)) Png_Palette {
    uint32_t length;
    uint32_t type;
    // Starts at offset 8 and adds nothing to sizeof. The CRC comes after the data, at 8 + length:
    // 16 colours of 3 bytes give length 48 and a CRC at 56.
    uint8_t palette[];
};

struct __attribute__((packed)) Png_ImageTrailer {
    uint32_t length;
    uint32_t type;
    uint32_t crc;
};

struct __attribute__((packed)) Png_Transparency {
    uint32_t length;
    uint32_t type;
    uint8_t palette[];
};

struct __attribute__((packed)) Png_Chroma {
    uint32_t length;
    uint32_t type;
    // Chromaticities are stored times 100000, so 0.3127 reads 31270. Eight of them put crc at
    // offset 40.
    uint32_t white_point_x;
    uint32_t white_point_y;
    uint32_t red_x;
    uint32_t red_y;
    uint32_t green_x;
    uint32_t green_y;
    uint32_t blue_x;
    uint32_t blue_y;
    uint32_t crc;
};

struct __attribute__((packed)) Png_Gamma {
    uint32_t length;
    uint32_t type;
    uint32_t gamma;
    uint32_t crc;
};

struct __attribute__((packed)) Png_ImageData {
    uint32_t length;
    uint32_t type;
    // One zlib stream may be cut across several of these chunks at any byte, so they are joined in
    // file order before inflating.
    uint8_t pixels[];
};

struct __attribute__((packed)) Png_SignificantBits {
    uint32_t length;
    uint32_t type;
    uint8_t palette[];
};

struct __attribute__((packed)) Png_StandardRGBColorSpace {
    uint32_t length;
    uint32_t type;
    uint8_t rendering_intent;
    uint32_t crc;
};

struct __attribute__((packed)) Png_UnknownChunk {
    uint32_t length;
    uint32_t type;
    uint8_t data[];
};

struct __attribute__((packed)) Gif_FileHeader {
    uint16_t width;
    uint16_t height;
    // value and bits are two views of the same byte. With 0xF7, global_color_table_bits is 7, the
    // sorted bit 0, color_resolution 7 and has_global_color_table 1; the table then has 2^(7 + 1)
    // = 256 colours, or 768 bytes.
    union {
        uint8_t value;
        struct {
            uint8_t global_color_table_bits : 3;
            uint8_t global_color_table_sorted : 1;
            uint8_t color_resolution : 3;
            uint8_t has_global_color_table : 1;
        } bits;
    } flags;
    uint8_t background_color_index;
    uint8_t pixel_aspect_ratio;
};

struct __attribute__((packed)) Gif_Extension {
    uint8_t signature;
    uint8_t label;
};

struct __attribute__((packed)) Gif_Application {
    uint8_t signature;
    uint8_t label;
    // Counts the app_id and app_author bytes that follow, 8 + 3 = 11; neither array has a
    // terminating zero.
    uint8_t size;
    uint8_t app_id[8];
    uint8_t app_author[3];
};

struct __attribute__((packed)) Gif_Comment {
    uint8_t signature;
    uint8_t label;
};

struct __attribute__((packed)) Gif_GraphicControl {
    uint8_t signature;
    uint8_t label;
    uint8_t size;
    // The named bits cover the low five; the top three can be reached through value alone. 0x09
    // gives has_transparency 1, need_user_input 0 and disposal_method 2.
    union {
        uint8_t value;
        struct {
            uint8_t has_transparency : 1;
            uint8_t need_user_input : 1;
            uint8_t disposal_method : 3;
        } bits;
    } flags;
    // Little-endian, in hundredths of a second, so 10 is a tenth of a second.
    uint16_t delay_time;
    uint8_t transparency_index;
    uint8_t block_terminator;
};

struct __attribute__((packed)) Gif_PlainText {
    uint8_t signature;
    uint8_t label;
    uint8_t size;
    uint16_t grid_left;
    uint16_t grid_top;
    uint16_t grid_width;
    uint16_t grid_height;
    uint8_t cell_width;
    uint8_t cell_height;
    uint8_t foreground_color;
    uint8_t background_color;
};

struct __attribute__((packed)) Gif_Image {
    uint8_t signature;
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    // The sorted bit is bit 5 here but bit 3 in Gif_FileHeader, so the two flag layouts are not
    // interchangeable. 0xC1 means a local table of 2^(1 + 1) = 4 colours, interlaced.
    union {
        uint8_t value;
        struct {
            uint8_t local_color_table_bits : 3;
            uint8_t unused : 2;
            uint8_t local_color_table_sorted : 1;
            uint8_t interlaced : 1;
            uint8_t has_local_color_table : 1;
        } bits;
    } flags;
};

struct __attribute__((packed)) Gif_Trailer {
    uint8_t signature;
};

struct __attribute__((packed)) Gif_GifFile {
    char signature[3];
    char version[3];
    // Follows the six text bytes, so the screen width is at offset 6 and the whole record takes 13
    // bytes.
    struct Gif_FileHeader header;
};

struct __attribute__((packed)) Jpeg_JFIF {
    uint8_t major_version;
    uint8_t minor_version;
    uint8_t density_unit;
    uint16_t X_density;
    uint16_t Y_density;
    uint8_t thumbnail_width;
    uint8_t thumbnail_height;
};

struct __attribute__((packed)) Jpeg_Section {
    // Big-endian, and counts its own two bytes but not the marker before it: size 16 leaves 14
    // bytes of content.
    uint16_t size;
};

struct __attribute__((packed)) Jpeg_Adobe {
    union {
        uint8_t value;
        struct {
            uint8_t minor_version : 4;
            uint8_t major_version : 4;
        } bits;
    } version;
    uint16_t flags0;
    uint16_t flags1;
    uint8_t trans;
};

struct __attribute__((packed)) Jpeg_Frame {
    uint16_t size;
    uint8_t precision;
    // Height comes before width, the reverse of the PNG and GIF records above.
    uint16_t height;
    uint16_t width;
    uint8_t components;
};

struct __attribute__((packed)) Jpeg_Component {
    uint8_t id;
    // The low nibble is declared first, so 0x21 reads as horz_sampling 2 and vert_sampling 1.
    union {
        uint8_t value;
        struct {
            uint8_t vert_sampling : 4;
            uint8_t horz_sampling : 4;
        } bits;
    } sampling;
    uint8_t quant_table_id;
};

struct __attribute__((packed)) Jpeg_Scan {
    uint16_t size;
    // This many Jpeg_ScanComponent records follow, then one Jpeg_ScanProgressive; with 3
    // components size is 3 + 3 * 2 + 3 = 12.
    uint8_t components;
};

struct __attribute__((packed)) Jpeg_ScanComponent {
    uint8_t id;
    union {
        uint8_t value;
        struct {
            uint8_t enthropyAC : 4;
            uint8_t enthropyDC : 4;
        } bits;
    } enthropy;
};

struct __attribute__((packed)) Jpeg_ScanProgressive {
    uint8_t start;
    uint8_t end;
    union {
        uint8_t value;
        struct {
            uint8_t approximationLow : 4;
            uint8_t approximationHigh : 4;
        } bits;
    } approximation;
};

struct __attribute__((packed)) Jpeg_QuantTable {
    union {
        uint8_t value;
        struct {
            uint8_t tableId : 4;
            // Gives the width of the 64 entries behind this byte: 0 for one byte each, 1 for two,
            // so a table takes 65 or 129 bytes in all.
            uint8_t precision : 4;
        } bits;
    } id;
};

struct __attribute__((packed)) Jpeg_HuffmanTable {
    union {
        uint8_t value;
        struct {
            uint8_t tableId : 4;
            uint8_t tableClass : 4;
        } bits;
    } id;
    // Element i counts the codes of i + 1 bits. One symbol byte for each code follows, so the next
    // table starts at 17 plus the sum of these counts.
    uint8_t bit_lengths[16];
};

struct __attribute__((packed)) Jpeg_RestartInterval {
    uint16_t size;
    uint16_t restart_interval;
};

struct __attribute__((packed)) Jpeg_JpegFile {
    uint8_t marker_1;
    uint8_t soi_marker;
    uint8_t marker_2;
    uint8_t jfif_marker;
    uint16_t size;
    char id[];
};

struct __attribute__((packed)) Psd_FileHeader {
    uint32_t signature;
    uint16_t version;
    uint8_t reserved[6];
    uint16_t channels;
    uint32_t rows;
    uint32_t columns;
    uint16_t depth;
    uint16_t mode;
};

struct __attribute__((packed)) Psd_ColorModeData {
    uint32_t length;
    uint8_t colors[];
};

struct __attribute__((packed)) Psd_ImageResources {
    uint32_t length;
};

struct __attribute__((packed)) Psd_LayerAndMask {
    uint32_t length;
};

struct __attribute__((packed)) Psd_LayerRecords {
    // Signed because a negative count has a meaning: its absolute value is the number of layers,
    // and the first alpha channel holds the merged image's transparency.
    int16_t layer_count;
};

struct __attribute__((packed)) Psd_LayerRecord {
    uint32_t top;
    uint32_t left;
    uint32_t bottom;
    uint32_t right;
    // This many six-byte Psd_ChannelInfo records follow, so with 4 channels Psd_Blend starts 18 +
    // 24 = 42 bytes into the layer.
    uint16_t channel_count;
};

struct __attribute__((packed)) Psd_Blend {
    uint32_t signature;
    char blend_mode_key_chars[4];
    uint8_t opacity;
    uint8_t clipping;
    union {
        uint8_t value;
        struct {
            uint8_t transparency_protected : 1;
            uint8_t visible : 1;
            uint8_t obsolete : 1;
            uint8_t is50 : 1;
            uint8_t pixel_data_relelevant : 1;
        } bits;
    } flags;
    uint8_t filler;
    uint32_t extra_size;
    uint8_t extra_data[];
};

struct __attribute__((packed)) Psd_ChannelInfo {
    int16_t channel_id;
    uint32_t length;
};

struct __attribute__((packed)) Psd_GlobalLayerMaskInfo {
    uint16_t overlay_color_space;
    uint16_t color_components[4];
    uint16_t opacity;
    uint8_t kind;
};

struct __attribute__((packed)) Psd_ImageData {
    uint16_t compression;
};

struct __attribute__((packed)) Psd_UnknownResource {
    uint32_t size;
    uint8_t data[];
};

struct __attribute__((packed)) Psd_ResolutionInfo {
    uint32_t size;
    // 16.16 fixed point, big-endian: 72 pixels per inch is 0x00480000.
    uint32_t horz_res;
    int16_t horz_res_unit;
    int16_t width_unit;
    uint32_t vert_res;
    int16_t vert_res_unit;
    int16_t height_unit;
};

struct __attribute__((packed)) Psd_Thumbnail {
    uint32_t size;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t width_bytes;
    uint32_t uncompressed_size;
    uint32_t compressed_size;
    uint16_t bits_per_pixel;
    uint16_t planes;
    // Starts at offset 32; compressed_size, not width times height, tells how many bytes a JPEG
    // thumbnail takes.
    uint8_t pixels[];
};

struct __attribute__((packed)) Psd_PrintFlags {
    uint32_t size;
    uint8_t labels;
    uint8_t crop_marks;
    uint8_t color_bars;
    uint8_t registration_marks;
    uint8_t negative;
    uint8_t flip;
    uint8_t interpolate;
    uint8_t caption;
};

struct __attribute__((packed)) Psd_CopyrightFlag {
    uint32_t size;
    uint8_t copyright;
};

struct __attribute__((packed)) Psd_LayerState {
    uint32_t size;
    int16_t target_layer;
};

union __attribute__((packed)) Psd_ImageResourceUnion {
    struct Psd_ResolutionInfo res_info;
};

struct __attribute__((packed)) Psd_ImageResourceBlock {
    uint32_t os_type;
    uint16_t id;
    char name[];
};

struct __attribute__((packed)) Tiff_FileHeader {
    // Both bytes are equal in a valid file, so this reads the same in either byte order, and it
    // must be checked first because it fixes the order of the fields after it.
    uint16_t byte_order;
    uint16_t signature;
    uint32_t first_idf;
};

struct __attribute__((packed)) Tiff_Directory {
    // The 12-byte Tiff_ImageEntry records follow, then the offset of the next directory at 2 + 12
    // * entry_count, 0 ending the chain.
    uint16_t entry_count;
};

struct __attribute__((packed)) Tiff_ImageEntry {
    uint16_t tag;
    uint16_t field_type;
    uint32_t value_count;
    // Holds the value itself when it fits in four bytes, otherwise its file offset; the size of
    // field_type times value_count decides which.
    uint32_t value_offset;
};

struct __attribute__((packed)) Tiff_PhotometricInterpretation {
    uint16_t color;
};
