// Draws the program's shared toolbar image strip (bitmap resource 1005) and writes it as an
// 8-bit BMP file: 160 images of 17 x 16 pixels side by side, white standing for "no paint".
// The build runs it before the resource compiler, so the strip is made, never copied.
//
// Usage: olv_draw_toolbar_bitmap <output.bmp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A cell is 17 pixels wide, but drawing may use only columns 0 to 15. Column 16 is never painted,
// so it stays background and separates each image from the next. The strip is 17 * 160 = 2720
// pixels wide.
constexpr int kCellWidth = 17;
constexpr int kCellHeight = 16;
constexpr int kImageCount = 160;

// Colours as the palette names them, red first; encodeBmp writes them out in BMP order, blue
// first. The palette's 'W' is 248 rather than 255 in each channel, so white paper in a glyph
// differs from the pure white mask colour and is still painted.
struct Rgb {
    std::uint8_t r, g, b;
};

// Pixel-art letters and their colours; '.' leaves the pixel as it is, ' ' paints background.
const std::map<char, Rgb> kPalette = {
    {' ', {255, 255, 255}}, // background (the image list's mask colour)
    {'k', {0, 0, 0}},       {'W', {248, 248, 248}}, {'s', {192, 192, 192}}, {'G', {128, 128, 128}},
    {'y', {255, 224, 64}},  {'Y', {192, 150, 0}},   {'b', {64, 128, 255}},  {'B', {0, 0, 160}},
    {'r', {230, 30, 30}},   {'R', {128, 0, 0}},     {'n', {40, 190, 40}},   {'N', {0, 110, 0}},
    {'c', {0, 190, 190}},   {'m', {200, 0, 200}},   {'o', {200, 120, 40}},  {'l', {170, 210, 255}},
    {'p', {150, 90, 210}},
};

using Glyph = std::vector<const char*>;

// One glyph and the position of its top left pixel within the 16 x 16 drawing area. The pointer
// does not own the glyph; it refers to the constants below, which live as long as the program.
struct Placed {
    const Glyph* glyph;
    int dx, dy;
};

// ---- glyphs -------------------------------------------------------------------------------

const Glyph kDocument = {
    "kkkkkkkk....", "kWWWWWWkk...", "kWWWWWWkWk..", "kWWWWWWkkkk.", "kWWWWWWWWWk.",
    "kWWWWWWWWWk.", "kWWWWWWWWWk.", "kWWWWWWWWWk.", "kWWWWWWWWWk.", "kWWWWWWWWWk.",
    "kWWWWWWWWWk.", "kWWWWWWWWWk.", "kWWWWWWWWWk.", "kkkkkkkkkkk.",
};

// Nine columns by eleven rows, small enough for two copies in one cell: at (0, 0) and at (6, 4),
// where the second ends at column 14 and row 14.
const Glyph kSmallDocument = {
    "kkkkkkk..", "kWWWWWkk.", "kWkkkWkWk", "kWWWWWkkk", "kWkkkkkWk", "kWWWWWWWk",
    "kWkkkkkWk", "kWWWWWWWk", "kWkkkkkWk", "kWWWWWWWk", "kkkkkkkkk",
};

const Glyph kSparkle = {
    "..y..", "y.y.y", ".yyy.", "yyYyy", ".yyy.", "y.y.y", "..y..",
};

// Twelve rows, so the largest vertical offset is 4, which image 111 uses: the last row then lands
// on row 15, the bottom of the cell.
const Glyph kFolder = {
    "..kkkkk.........", ".kYyyyyk........", "kYyyyyyykkkkkkk.", "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.",
    "kyyyyyyyyyyyyyk.", "kyyyyyyyyyyyyyk.", "kYYYYYYYYYYYYYk.", ".kkkkkkkkkkkkk..",
};

// Row 4 is painted across all 16 columns, so this glyph fits only at dx 0; any shift to the side
// makes put throw.
const Glyph kOpenFolder = {
    "..kkkkk.........", ".kYyyyyk........", "kYyyyyyykkkkkk..", "kyyyyyyyyyyyyk..",
    "kyykkkkkkkkkkkkk", "kykYyyyyyyyyyyk.", "kykyyyyyyyyyyk..", "kkyyyyyyyyyyyk..",
    "kkyyyyyyyyyyk...", "kYyyyyyyyyyyk...", "kkkkkkkkkkkk....",
};

const Glyph kFloppy = {
    "kkkkkkkkkkkkk", "kBkWWWWWWWkBk", "kBkWWWWWWWkBk", "kBkWWWWWWWkBk", "kBkWWWWWWWkBk", "kBBkkkkkkkBBk",
    "kBBBBBBBBBBBk", "kBBkkkkkkkBBk", "kBBksskGGkBBk", "kBBksskGGkBBk", "kBBksskGGkBBk", "kkkkkkkkkkkkk",
};

const Glyph kSmallFloppy = {
    "kkkkkkkkkk", "kBWWWWWWBk", "kBWWWWWWBk", "kBWWWWWWBk", "kBBBBBBBBk",
    "kBBkkkkBBk", "kBBksGkBBk", "kBBksGkBBk", "kkkkkkkkkk",
};

const Glyph kScissors = {
    "...k.....k...", "...k.....k...", "...kk...kk...", "....k...k....", "....kk.kk....",
    ".....kkk.....", "......k......", ".....kkk.....", "..rrrk.krrr..", ".r...r.r...r.",
    ".r...r.r...r.", ".r...r.r...r.", "..rrr...rrr..",
};

const Glyph kClipboard = {
    "....kkkkk....", "kkkkksssskkkk", "koookkkkkoook", "kooooooooooook", "koooooooooook",
    "koooooooooook", "koooooooooook", "koooooooooook", "koooooooooook",  "koooooooooook",
    "koooooooooook", "koooooooooook", "kkkkkkkkkkkkk",
};

const Glyph kUndo = {
    "...k..........", "..kk..........", ".kBkkkkkkk....", "kBBBBBBBBBkk..",
    ".kBkkkkkkkBBk.", "..kk......kBBk", "...k.......kBk", "...........kBk",
    "..........kBBk", "......kkkkBBk.", "......kBBBBk..", "......kkkkk...",
};

// An exact left-to-right mirror of kUndo; a change to one arrow needs the mirrored change in the
// other to keep the pair matched.
const Glyph kRedo = {
    "..........k...", "..........kk..", "....kkkkkkkBk.", "..kkBBBBBBBBBk",
    ".kBBkkkkkkkBk.", "kBBk......kk..", "kBk.......k...", "kBk...........",
    "kBBk..........", ".kBBkkkk......", "..kBBBBk......", "...kkkkk......",
};

const Glyph kPrinter = {
    "....kkkkkkk.....", "....kWWWWWk.....", "....kWkkkWk.....", "....kWWWWWk.....", "..kkkkkkkkkkk...",
    ".kssssssssssGk..", "kssssssssssnsGk.", "kssssssssssssGk.", "kGGGGGGGGGGGGGk.", "kGkkkkkkkkkkkGk.",
    "kGkWWWWWWWWWkGk.", "kkkWWWWWWWWWkkk.", "...kkkkkkkkk....",
};

// The lens is filled with 'l', so it hides whatever lies under it, while the dots around it let an
// earlier glyph show through, as the folder does in image 111.
const Glyph kMagnifier = {
    "...kkkk.....", "..kllllk....", ".kllWllllk..", "kllWlllllk..", "kllllllllk..", "kllllllllk..",
    ".kllllllk...", "..kkkkkkkk..", ".......kkk..", "........kkk.", ".........kkk", "..........kk",
};

const Glyph kWindow = {
    "kkkkkkkkkkkkk", "kBBBBBBBBkWkk", "kkkkkkkkkkkkk", "kWWWWWWWWWWWk", "kWWWWWWWWWWWk",
    "kWWWWWWWWWWWk", "kWWWWWWWWWWWk", "kWWWWWWWWWWWk", "kWWWWWWWWWWWk", "kkkkkkkkkkkkk",
};

const Glyph kArrowUpRight = {
    "..kkkkk", "...kNNk", "..kNnNk", ".kNnkNk", "kNnk.kk", "kNk....", ".k.....",
};

const Glyph kPropertyCard = {
    "kkkkkkkkkkkkk", "kWWWWWWWWWWWk", "kWnnWkkkkkWWk", "kWnnWWWWWWWWk", "kWWWWWWWWWWWk", "kWrrWkkkkkkWk",
    "kWrrWWWWWWWWk", "kWWWWWWWWWWWk", "kWbbWkkkkWWWk", "kWbbWWWWWWWWk", "kWWWWWWWWWWWk", "kkkkkkkkkkkkk",
};

const Glyph kIndentedLines = {
    "kkkkkkkk....", "............", "...kkkkkkkkk", "............", "...kkkkkk...", "............",
    "......kkkkkk", "............", "...kkkkkkk..", "............", "kkkkkk......",
};

// The two dots in the middle rows are the hole in the hub: nothing is painted there, so the
// cleared background stays visible.
const Glyph kGear = {
    ".....kk.....", "..k.kGGk.k..", ".kGkGssGkGk.", "..kGssssGk..", ".kGsskksGGk.", "kGssk..ksGGk",
    "kGssk..ksGGk", ".kGsskksGGk.", "..kGssssGk..", ".kGkGssGkGk.", "..k.kGGk.k..", ".....kk.....",
};

// Seven by seven, drawn as the last part over a document or a globe. Its largest horizontal offset
// is 9, as in image 99, where it covers columns 9 to 15.
const Glyph kDownArrow = {
    "..kkk..", "..kbk..", "..kbk..", "kkkbkkk", ".kbbbk.", "..kbk..", "...k...",
};

const Glyph kBricks = {
    "kkkkkkkkkkkkkk", "kooookooooookk", "kkkkkkkkkkkkkk", "koookoooookook", "kkkkkkkkkkkkkk",
    "kooooookoooook", "kkkkkkkkkkkkkk", "koookoooookook", "kkkkkkkkkkkkkk",
};

const Glyph kStop = {
    "...kkkkkk...", "..krrrrrrk..", ".krrrrrrrrk.", "krrrrrrrrrrk", "krrWWrrWWrrk", "krrrWWWWrrrk",
    "krrrrWWrrrrk", "krrrWWWWrrrk", "krrWWrrWWrrk", ".krrrrrrrrk.", "..krrrrrrk..", "...kkkkkk...",
};

const Glyph kPlay = {
    "kk.........", "knkk.......", "knnnkk.....", "knnnnnkk...", "knnnnnnnkk.", "knnnnnnnnnk",
    "knnnnnnnkk.", "knnnnnkk...", "knnnkk.....", "knkk.......", "kk.........",
};

const Glyph kGo = {
    "kk..kk.......", "knk.knk......", "knnkknnk.....", "knnnknnnk....", "knnnnknnnk...", "knnnnnknnnk..",
    "knnnnknnnk...", "knnnknnnk....", "knnkknnk.....", "knk.knk......", "kk..kk.......",
};

const Glyph kRedDot = {
    "...kkkk...", ".kkrrrrkk.", ".krrWrrrrk", "krrWrrrrrk", "krrrrrrrrk",
    "krrrrrrrRk", ".krrrrrRk.", ".kkRRRRkk.", "...kkkk...",
};

const Glyph kCycle = {
    "....kkkkk...", "..kkNNNNNkk.", ".kNNkkkkkNNk", "kNNk.....kNk", "kNk......kkk", "kkk..........",
    "...........",  "kkk......kNk", "kNk.....kNNk", "kNNkkkkkNNk.", ".kkNNNNNkk..", "...kkkkk....",
};

const Glyph kQuestion = {
    "...kkkkkk...", "..kyyyyyyk..", ".kyykkkkyyk.", ".kyk...kyyk.", ".......kyyk.", "......kyyk..",
    ".....kyyk...", ".....kyyk...", "......kk....", ".....kkkk...", ".....kyyk...", ".....kkkk...",
};

// The lock drawn over a file link's icon: white around it is the mask, so only the lock shows.
const Glyph kLock = {
    "..kkkk..", ".k....k.", ".k....k.", "kkkkkkkk", "kyyyyyyk", "kyYkkYyk", "kyyYYyyk", "kkkkkkkk",
};

const Glyph kGlobe = {
    "....kkkkk....", "..kkbnnbbkk..", ".kbnnnbbbbbk.", ".knnnnnbbnnk.", "kbnnnnbbbnnnk", "kbbnnbbbbnnnk",
    "kbbbbbbbnnnbk", "kbbbbbnnnnbbk", ".kbbbnnnnbbk.", ".kbbbbnnbbbk.", "..kkbbbbbkk..", "....kkkkk....",
};

const Glyph kInfo = {
    "....kkkk....", "..kkbbbbkk..", ".kbbbWWbbbk.", ".kbbbbbbbbk.", "kbbbWWWbbbbk", "kbbbbWWbbbbk",
    "kbbbbWWbbbbk", "kbbbbWWbbbbk", ".kbbWWWWbbk.", ".kbbbbbbbbk.", "..kkbbbbkk..", "....kkkk....",
};

const Glyph kCube = {
    "....kkkk....", "..kkllllkk..", "kkllllllllkk", "kbkkllllkkBk", "kbbbkkkkBBBk", "kbbbbbkBBBBk",
    "kbbbbbkBBBBk", "kbbbbbkBBBBk", "kbbbbbkBBBBk", ".kkbbbkBBkk.", "...kkbkkk...", ".....k......",
};

const Glyph kMonitor = {
    "kkkkkkkkkkkkkk",  "kGGGGGGGGGGGGk", "kGkkkkkkkkkkGk", "kGkllllllllkGk",
    "kGklbbllllllkGk", "kGkllllllllkGk", "kGkkkkkkkkkkGk", "kGGGGGGGGGGGGk",
    "kkkkkkkkkkkkkk",  ".....kssk.....", "...kkkkkkkk...",
};

const Glyph kBriefcase = {
    ".....kkkkk.....", "....kk...kk....", "kkkkkkkkkkkkkkk", "koooooooooooook", "koooooooooooook",
    "kkkkkkkyykkkkkk", "koooooooooooook", "koooooooooooook", "koooooooooooook", "kkkkkkkkkkkkkkk",
};

const Glyph kCylinder = {
    "...kkkkkk...", ".kkssssssk k.", "kWssssssssGk", "kkkssssssGkk", "kWskkkkkkGGk", "kWssssssssGk",
    "kWskkkkkkGGk", "kWssssssssGk",  "kWskkkkkkGGk", "kWssssssssGk", ".kkssssssGk.", "...kkkkkk...",
};

const Glyph kBook = {
    ".kkkkkkkkkkk", "kRrrrrrrrrrk", "kRrrkkkkkrrk", "kRrrrrrrrrrk", "kRrrkkkkrrrk", "kRrrrrrrrrrk",
    "kRrrrrrrrrrk", "kRrrrrrrrrrk", "kRrrrrrrrrrk", "kRkkkkkkkkkk", "kRWWWWWWWWWk", "kkkkkkkkkkkk",
};

const Glyph kClassBoxes = {
    "kkkkkk......", "kpppppk.....", "kkkkkk......", "...k........", "...kkkkkkk...",
    "...k..kkkkkk", "...k..kcccck", "...k..kkkkkk", "...k........", "...kkkkkkk..",
    "......kkkkkk", "......knnnnk", "......kkkkkk",
};

const Glyph kBinary = {
    "kkkkkkkkkkkkk", "kWWWWWWWWWWWk", "kWkkWWkWWkkWk", "kWkkWkkWWkkWk", "kWkkWWkWWkkWk", "kWWWWWWWWWWWk",
    "kWWkWWkkWWkWk", "kWkkWkWWkkkWk", "kWWkWWkkWWkWk", "kWWWWWWWWWWWk", "kkkkkkkkkkkkk",
};

// Small marks drawn into the generic images so that each index looks different.
const Glyph kMarkDot = {"kk", "kk"};
// The widest mark. With the largest shift in drawGeneric it starts at column 8 and ends at column
// 12, the last one inside the tile's black border; a longer bar would break the border.
const Glyph kMarkBar = {"kkkkk"};
const Glyph kMarkCross = {".k.", "kkk", ".k."};

// The whole strip as one 8-bit indexed bitmap. Drawing goes through put, which turns a palette
// letter into its index; letters and the file's palette must keep the same order, or every colour
// changes.
struct Canvas {
    std::vector<std::uint8_t> pixels; // palette indexes, top row first
    std::vector<char> letters;        // palette letter per index
    int width = kCellWidth * kImageCount;

    // Members are initialised in declaration order, pixels before width, so the size is worked out
    // from the constants; width has no value yet at this point. Every pixel starts as index 0,
    // which has to be the background letter.
    Canvas() : pixels(static_cast<std::size_t>(kCellWidth * kImageCount * kCellHeight), 0)
    {
        // A std::map iterates in key order, and the space sorts before all the other letters, so
        // it gets index 0. That makes the zeroed pixels background; a new letter with a smaller
        // character code would take that place.
        for (const auto& [letter, rgb] : kPalette)
            letters.push_back(letter);
    }

    // The index is the letter's position in letters, for example 0 for the space, 1 for 'B' and 9
    // for 'k'. It must fit in a byte, so the palette can hold at most 256 letters.
    std::uint8_t indexOf(char letter) const
    {
        for (std::size_t i = 0; i < letters.size(); ++i)
            if (letters[i] == letter)
                return static_cast<std::uint8_t>(i);
        // A mistyped letter in a glyph ends up here and stops the program with an error instead of
        // giving a wrong colour.
        throw std::runtime_error(std::string("unknown palette letter '") + letter + "'");
    }

    // Coordinates are relative to the image's own cell. The image number is not checked here, so
    // callers must keep it within 0 to kImageCount - 1.
    void put(int image, int x, int y, char letter)
    {
        // The limit is kCellWidth - 1, not kCellWidth, which keeps the separating column 16 free.
        // Without this test a glyph placed too far right would run into the neighbouring image.
        if (x < 0 || y < 0 || x >= kCellWidth - 1 || y >= kCellHeight)
            throw std::runtime_error("glyph pixel outside image " + std::to_string(image));
        // Rows run across the whole strip, so one step down is 2720 pixels. Image 33 at x 0, y 7
        // gives 7 * 2720 + 33 * 17 + 0 = 19601.
        pixels[static_cast<std::size_t>(y * width + image * kCellWidth + x)] = indexOf(letter);
    }

    // Dots are skipped before the bounds check, so empty margins may hang over the edge of the
    // cell and only painted pixels have to fit. Each row runs to its own terminator, so rows may
    // differ in length.
    void draw(int image, const Glyph& glyph, int dx, int dy)
    {
        for (std::size_t row = 0; row < glyph.size(); ++row) {
            const char* line = glyph[row];
            for (int col = 0; line[col]; ++col)
                if (line[col] != '.')
                    put(image, dx + col, dy + static_cast<int>(row), line[col]);
        }
    }

    // Both corners are included: 3 to 12 paints ten pixels.
    void fill(int image, int x0, int y0, int x1, int y1, char letter)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                put(image, x, y, letter);
    }
};

// The images behind every index no drawn image takes: a coloured tile with a mark, so that
// neighbouring indexes stay apart in a tree or a tab strip.
void drawGeneric(Canvas& canvas, int image)
{
    // The colour changes with every index, the mark after every 8 and the mark's position after
    // every 24, so the pattern repeats after 72 images. Image 42 gets tile 42 % 8 = 2, 'o', mark 5
    // % 3 = 2, the cross, and shift 1, so it is drawn at x 7.
    static const char tiles[] = {'b', 'n', 'o', 'c', 'p', 'r', 'Y', 'G'};
    const char tile = tiles[image % 8];
    // The order matters: the black square goes first, the tile covers all but its one-pixel rim,
    // and the white highlight then covers the tile's top row.
    canvas.fill(image, 2, 2, 13, 13, 'k');
    canvas.fill(image, 3, 3, 12, 12, tile);
    canvas.fill(image, 3, 3, 12, 3, 'W');
    const Glyph* marks[] = {&kMarkDot, &kMarkBar, &kMarkCross};
    const Glyph& mark = *marks[(image / 8) % 3];
    canvas.draw(image, mark, 6 + (image / 24) % 3, 7);
}

void drawAll(Canvas& canvas)
{
    // Every cell gets its generic tile first, so an index without an icon below is still filled.
    // Run after the icons, this loop would paint over them.
    for (int i = 0; i < kImageCount; ++i)
        drawGeneric(canvas, i);
    // Resets the 16 x 16 drawing area to background, since the dots in a glyph would otherwise
    // leave the generic tile showing through.
    auto clear = [&](int image) {
        canvas.fill(image, 0, 0, kCellWidth - 2, kCellHeight - 1, ' ');
    };
    // Parts are drawn in list order, so a later one covers an earlier one where they overlap.
    // Because the cell is cleared first, a second call for the same index would discard the first
    // drawing.
    auto icon = [&](int image, std::initializer_list<Placed> parts) {
        clear(image);
        for (const Placed& p : parts)
            canvas.draw(image, *p.glyph, p.dx, p.dy);
    };
    // Tree and tab images.
    icon(0, {{&kFolder, 0, 2}});
    icon(1, {{&kOpenFolder, 0, 3}});
    icon(3, {{&kDocument, 2, 1}});
    icon(9, {{&kCube, 2, 2}});
    icon(15, {{&kMonitor, 1, 2}});
    icon(17, {{&kBriefcase, 0, 3}});
    icon(18, {{&kWindow, 1, 3}});
    icon(19, {{&kBinary, 1, 2}});
    icon(24, {{&kClassBoxes, 2, 1}});
    icon(61, {{&kCylinder, 2, 2}});
    icon(86, {{&kBook, 2, 2}});
    // Toolbar images.
    icon(130, {{&kDocument, 1, 1}, {&kSparkle, 10, 0}});
    icon(131, {{&kOpenFolder, 0, 3}});
    icon(132, {{&kFloppy, 1, 2}});
    icon(128, {{&kSmallFloppy, 0, 0}, {&kSmallFloppy, 5, 6}});
    icon(133, {{&kScissors, 1, 1}});
    icon(134, {{&kSmallDocument, 0, 0}, {&kSmallDocument, 6, 4}});
    icon(135, {{&kClipboard, 0, 1}, {&kSmallDocument, 6, 4}});
    icon(115, {{&kUndo, 1, 2}});
    icon(116, {{&kRedo, 1, 2}});
    icon(136, {{&kPrinter, 0, 2}});
    icon(110, {{&kMagnifier, 2, 2}});
    icon(111, {{&kFolder, 0, 4}, {&kMagnifier, 4, 0}});
    icon(140, {{&kWindow, 0, 5}, {&kArrowUpRight, 9, 0}});
    icon(117, {{&kPropertyCard, 1, 2}});
    icon(155, {{&kIndentedLines, 2, 3}});
    icon(120, {{&kDocument, 0, 1}, {&kDownArrow, 8, 8}});
    icon(121, {{&kBricks, 1, 4}});
    icon(125, {{&kStop, 2, 2}});
    icon(122, {{&kPlay, 3, 2}});
    icon(123, {{&kGo, 2, 2}});
    icon(124, {{&kRedDot, 3, 3}});
    icon(150, {{&kCycle, 2, 2}});
    icon(118, {{&kGear, 2, 2}});
    icon(139, {{&kQuestion, 2, 2}});
    icon(99, {{&kGlobe, 0, 0}, {&kDownArrow, 9, 8}});
    icon(59, {{&kGlobe, 1, 2}});
    icon(138, {{&kInfo, 2, 2}});
    // Overlay 33 (icon values 0x21xxxx): a locked file link.
    icon(33, {{&kLock, 0, 7}});
}

// Appends the lowest bytes of value, least significant first: 2720 in 4 bytes becomes A0 0A 00 00.
// bytes must be 4 at most, as a larger shift is undefined for a 32-bit value.
void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP file: file header, BITMAPINFOHEADER, palette, rows bottom-up padded to 4 bytes.
std::vector<std::uint8_t> encodeBmp(const Canvas& canvas)
{
    const int width = canvas.width;
    // Rounds up to a multiple of 4, as BMP rows require. The present width of 2720 already is one,
    // so no padding is added, but another cell width or image count may need it.
    const int stride = (width + 3) & ~3;
    const std::uint32_t paletteSize = static_cast<std::uint32_t>(canvas.letters.size()) * 4;
    // 14 bytes of file header, 40 of info header and 4 per colour: with 18 colours the pixels
    // start at 126, and the whole file is 126 + 43520 = 43646 bytes.
    const std::uint32_t dataOffset = 14 + 40 + paletteSize;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(stride * kCellHeight);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLe(out, dataOffset + dataSize, 4);
    putLe(out, 0, 4);
    putLe(out, dataOffset, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(width), 4);
    // A positive height tells readers that the bottom row comes first, which the row loop below
    // has to match.
    putLe(out, kCellHeight, 4);
    putLe(out, 1, 2);
    putLe(out, 8, 2);
    putLe(out, 0, 4); // BI_RGB
    putLe(out, dataSize, 4);
    putLe(out, 2835, 4); // 72 dpi
    putLe(out, 2835, 4);
    // The number of colours must be stated, because 0 would mean the full 256 for an 8-bit image
    // and readers would take pixel data for palette entries.
    putLe(out, static_cast<std::uint32_t>(canvas.letters.size()), 4);
    putLe(out, 0, 4);
    // Written in the order of letters, so entry i is the colour that indexOf numbered i. Each
    // entry is blue, green, red and a reserved zero byte.
    for (char letter : canvas.letters) {
        const Rgb& c = kPalette.at(letter);
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = kCellHeight - 1; y >= 0; --y) {
        const auto* row = &canvas.pixels[static_cast<std::size_t>(y * width)];
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), static_cast<std::size_t>(stride - width), 0);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    // The image is drawn and encoded in full before the output is opened, so a glyph or palette
    // error leaves an existing file untouched and ends with exit code 1. A wrong argument count
    // gives 2.
    try {
        Canvas canvas;
        drawAll(canvas);
        const auto bytes = encodeBmp(canvas);
        // A failed open puts the stream in a failed state and write then does nothing, so the test
        // after it reports a bad path as well.
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
