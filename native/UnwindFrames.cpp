#include "native/UnwindFrames.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace olv::native {

namespace {

// Pointer encodings: the low four bits give the value's form, the next three how it applies.
constexpr std::uint8_t kOmit = 0xFF;
constexpr std::uint8_t kAbsolute = 0x00;
constexpr std::uint8_t kUleb128 = 0x01;
constexpr std::uint8_t kUdata2 = 0x02;
constexpr std::uint8_t kUdata4 = 0x03;
constexpr std::uint8_t kSleb128 = 0x09;
constexpr std::uint8_t kSdata2 = 0x0A;
constexpr std::uint8_t kSdata4 = 0x0B;
constexpr std::uint8_t kPcRelative = 0x10;

std::uint64_t readUleb(ByteCursor& in)
{
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = in.readU8("uleb128");
        if (shift < 64)
            value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return value;
    }
}

std::int64_t readSleb(ByteCursor& in)
{
    std::int64_t value = 0;
    int shift = 0;
    std::uint8_t b = 0;
    do {
        b = in.readU8("sleb128");
        if (shift < 64)
            value |= std::int64_t(b & 0x7F) << shift;
        shift += 7;
    } while (b & 0x80);
    if (shift < 64 && (b & 0x40))
        value |= -(std::int64_t(1) << shift);
    return value;
}

// A value of the encoding's form; none for a form a 32-bit image does not use.
std::optional<std::int64_t> readForm(ByteCursor& in, std::uint8_t encoding)
{
    switch (encoding & 0x0F) {
    case kAbsolute:
    case kUdata4:
        return in.readU32("pointer");
    case kSdata4:
        return in.readI32("pointer");
    case kUdata2:
        return in.readU16("pointer");
    case kSdata2:
        return in.readI16("pointer");
    case kUleb128:
        return static_cast<std::int64_t>(readUleb(in));
    case kSleb128:
        return readSleb(in);
    default:
        return std::nullopt;
    }
}

// What the FDEs of one CIE need: the encoding of their initial location, the factor of
// factored offsets and where the initial instructions lie in the section.
struct CommonEntry {
    std::uint8_t encoding = kAbsolute;
    bool augmented = false;
    std::int64_t dataAlignment = 1;
    std::size_t instructions = 0;
    std::size_t instructionsEnd = 0;
};

// The frame's base rule as instructions leave it: a register and an offset.
struct FrameBase {
    int reg = -1;
    std::int64_t offset = 0;
};

std::int64_t factored(std::int64_t value, std::int64_t factor)
{
    return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()) *
           factor;
}

// Runs call-frame instructions from `from` to `to` until the first one that moves past the
// entry's location; false on one that is not known or gives the base as an expression.
bool runEntryInstructions(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to,
                          std::int64_t dataAlignment, FrameBase& base)
{
    ByteCursor in(bytes.first(to));
    in.seek(from);
    while (!in.atEnd()) {
        const std::uint8_t op = in.readU8("frame instruction");
        switch (op >> 6) {
        case 1: // advance_loc
            return true;
        case 2: // offset
            readUleb(in);
            continue;
        case 3: // restore
            continue;
        default:
            break;
        }
        switch (op) {
        case 0x00: // nop
        case 0x0A: // remember_state
        case 0x0B: // restore_state
            break;
        case 0x02: // advance_loc1, 2, 4
        case 0x03:
        case 0x04:
            return true;
        case 0x0C: // def_cfa
            base.reg = static_cast<int>(std::min<std::uint64_t>(readUleb(in), 0xFFFF));
            base.offset = static_cast<std::int64_t>(readUleb(in) & 0xFFFFFFFF);
            break;
        case 0x0D: // def_cfa_register
            base.reg = static_cast<int>(std::min<std::uint64_t>(readUleb(in), 0xFFFF));
            break;
        case 0x0E: // def_cfa_offset
            base.offset = static_cast<std::int64_t>(readUleb(in) & 0xFFFFFFFF);
            break;
        case 0x12: // def_cfa_sf
            base.reg = static_cast<int>(std::min<std::uint64_t>(readUleb(in), 0xFFFF));
            base.offset = factored(readSleb(in), dataAlignment);
            break;
        case 0x13: // def_cfa_offset_sf
            base.offset = factored(readSleb(in), dataAlignment);
            break;
        case 0x05: // offset_extended, register, val_offset, GNU_negative_offset_extended
        case 0x09:
        case 0x14:
        case 0x2F:
            readUleb(in);
            readUleb(in);
            break;
        case 0x11: // offset_extended_sf, val_offset_sf
        case 0x15:
            readUleb(in);
            readSleb(in);
            break;
        case 0x06: // restore_extended, undefined, same_value, GNU_args_size
        case 0x07:
        case 0x08:
        case 0x2E:
            readUleb(in);
            break;
        case 0x10: // expression, val_expression
        case 0x16:
            readUleb(in);
            in.skip(static_cast<std::size_t>(std::min<std::uint64_t>(readUleb(in), in.remaining())),
                    "expression");
            break;
        default: // def_cfa_expression and what is not known
            return false;
        }
    }
    return true;
}

std::optional<CommonEntry> readCommonEntry(ByteCursor& in)
{
    CommonEntry cie;
    const std::uint8_t version = in.readU8("CIE version");
    std::string_view augmentation;
    const std::size_t from = in.position();
    while (in.readU8("augmentation") != 0) {
    }
    augmentation =
        std::string_view(reinterpret_cast<const char*>(in.data().data() + from), in.position() - from - 1);
    if (augmentation == "eh") // an old GCC's extra pointer
        in.skip(4, "eh data");
    if (version >= 4)
        in.skip(2, "address and segment size");
    readUleb(in); // code alignment
    cie.dataAlignment = std::clamp<std::int64_t>(readSleb(in), -256, 256);
    if (version == 1)
        in.readU8("return register");
    else
        readUleb(in);
    cie.instructionsEnd = in.size();
    if (augmentation.empty() || augmentation.front() != 'z') {
        cie.instructions = in.position();
        return augmentation.empty() || augmentation == "eh" ? std::optional<CommonEntry>(cie) : std::nullopt;
    }
    cie.augmented = true;
    const std::uint64_t data = readUleb(in);
    if (data > in.remaining())
        return std::nullopt;
    cie.instructions = in.position() + static_cast<std::size_t>(data);
    for (const char c : augmentation.substr(1)) {
        if (c == 'R') {
            cie.encoding = in.readU8("FDE encoding");
        } else if (c == 'P') {
            const std::uint8_t personality = in.readU8("personality encoding");
            if (personality != kOmit && !readForm(in, personality))
                return std::nullopt;
        } else if (c == 'L') {
            in.readU8("LSDA encoding");
        } else if (c != 'S' && c != 'B') {
            return std::nullopt;
        }
    }
    return cie;
}

// The frame's base at the FDE's first byte: the CIE's initial instructions, then the FDE's own
// up to its first advance. The cursor stands after the FDE's address range.
void readEntryBase(std::span<const std::uint8_t> bytes, ByteCursor& record, const CommonEntry& cie,
                   UnwindRange& range)
{
    // Instructions cut or damaged leave the base unknown; the range stands.
    try {
        if (cie.augmented) {
            const std::uint64_t data = readUleb(record);
            if (data > record.remaining())
                return;
            record.skip(static_cast<std::size_t>(data), "augmentation data");
        }
        FrameBase base;
        if (!runEntryInstructions(bytes, cie.instructions, cie.instructionsEnd, cie.dataAlignment, base) ||
            !runEntryInstructions(bytes, record.position(), record.size(), cie.dataAlignment, base))
            return;
        range.cfaRegister = base.reg;
        range.cfaOffset = base.offset;
    } catch (const EFormat&) {
    }
}

} // namespace

std::vector<UnwindRange> readUnwindRanges(std::span<const std::uint8_t> bytes, std::uint32_t sectionAddress,
                                          std::uint32_t imageBase)
{
    std::vector<UnwindRange> ranges;
    std::map<std::size_t, std::optional<CommonEntry>> cies;
    ByteCursor in(bytes);
    try {
        while (in.remaining() >= 4) {
            const std::size_t start = in.position();
            const std::uint32_t length = in.readU32("record length");
            // A terminator: the linker puts the sections of several objects one after another,
            // so records may follow it.
            if (length == 0)
                continue;
            if (length == 0xFFFFFFFFu || length > in.remaining())
                break;
            const std::size_t end = in.position() + length;
            const std::size_t idAt = in.position();
            const std::uint32_t id = in.readU32("CIE id");
            ByteCursor record(bytes.first(end));
            record.seek(in.position());
            // A record damaged inside is passed over; its length still leads to the next one.
            try {
                if (id == 0) {
                    cies[start] = readCommonEntry(record);
                } else if (id <= idAt) {
                    // The FDE's CIE lies id bytes before the field; it was read on the way.
                    const auto cie = cies.find(idAt - id);
                    if (cie != cies.end() && cie->second) {
                        const std::uint8_t encoding = cie->second->encoding;
                        const std::size_t at = record.position();
                        const std::optional<std::int64_t> begin = readForm(record, encoding);
                        const std::optional<std::int64_t> size = readForm(record, encoding & 0x0F);
                        if (begin && size && (encoding & 0x70) <= kPcRelative) {
                            // An absolute location is a virtual address; a relative one counts
                            // from the field's own address in the image.
                            const std::int64_t location =
                                (encoding & 0x70) == kPcRelative
                                    ? std::int64_t(sectionAddress) + std::int64_t(at) + *begin
                                    : *begin - std::int64_t(imageBase);
                            if (location >= 0 && *size > 0 && location + *size <= (std::int64_t(1) << 32)) {
                                UnwindRange range{static_cast<std::uint32_t>(location),
                                                  static_cast<std::uint32_t>(*size)};
                                readEntryBase(bytes, record, *cie->second, range);
                                ranges.push_back(range);
                            }
                        }
                    }
                }
            } catch (const EFormat&) {
                if (id == 0)
                    cies[start] = std::nullopt;
            }
            in.seek(end);
        }
    } catch (const EFormat&) {
        // A record cut inside: the ranges read so far stand.
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const UnwindRange& a, const UnwindRange& b) { return a.start < b.start; });
    return ranges;
}

} // namespace olv::native
