/*
 * Reads a regular file of bounded size into memory and, as a separate step, turns such bytes into
 * UTF-8. readProjectFile opens and checks the file, then hands its descriptor to readAll; system
 * errors come back as text in the result. The bytes are returned raw: a caller that wants text
 * passes them to decodeProjectText, which picks a conversion by the leading mark or, without a
 * UTF-16 mark, by whether the bytes are valid UTF-8.
 */
#include "build/ProjectFileText.h"

#include "platform/runtime/Utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv::build {

namespace {

// Starts at index 2, behind the mark the caller has already matched. A high half followed by a low
// half is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and four bytes are
// consumed instead of two.
std::vector<std::uint8_t> fromUtf16(const std::vector<std::uint8_t>& bytes, bool bigEndian)
{
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    const auto unitAt = [&](std::size_t i) -> char16_t {
        const unsigned a = bytes[i], b = bytes[i + 1];
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char16_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? char32_t{0xFFFD} : char32_t{unit});
    }
    if (i < bytes.size()) // an odd last byte
        appendUtf8(out, 0xFFFD);
    return out;
}

std::vector<std::uint8_t> fromCp1252(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const std::uint8_t b : bytes) {
        if (b < 0x80)
            out.push_back(b);
        else if (const char16_t c = windows1252HighCharacter(b))
            appendUtf8(out, c);
        else // above 0x9F as Latin-1; the five unused codes as the C1 controls of their number
            appendUtf8(out, b);
    }
    return out;
}

// Leaves either the whole file in the result or an error with no bytes: end of file is the one
// exit that skips the clear at the bottom. The expected size just reserves memory; reading goes on
// until read returns 0.
void readAll(int fd, std::size_t expected, ProjectFileRead& result)
{
    result.bytes.reserve(expected);
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = String(std::strerror(errno));
            break;
        }
        if (n == 0)
            return;
        // A file that grows while it is read stops at the bound all the same.
        if (result.bytes.size() + static_cast<std::size_t>(n) >
            static_cast<std::size_t>(kMaxProjectFileBytes)) {
            result.error = "it grew past its size limit while it was read";
            break;
        }
        result.bytes.insert(result.bytes.end(), buffer, buffer + n);
    }
    result.bytes.clear();
}

} // namespace

void decodeProjectText(std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bytes = fromUtf16(bytes, false);
        return;
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        bytes = fromUtf16(bytes, true);
        return;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes.erase(bytes.begin(), bytes.begin() + 3);
    // Checked after a UTF-8 mark is removed as well, so marked text with a byte that breaks UTF-8
    // is still read as Windows-1252.
    if (!isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        bytes = fromCp1252(bytes);
}

ProjectFileRead readProjectFile(const String& path)
{
    ProjectFileRead result;
    // Not blocking: a pipe with no writer would wait for ever at the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = String(std::strerror(errno));
        return result;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the checks and the reading concern the same file
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        result.error = String(std::strerror(errno));
        ::close(fd);
        return result;
    }
    // Set before the kind and size checks, so a refused folder or oversized file still reports its
    // identity.
    result.device = static_cast<std::uint64_t>(st.st_dev);
    result.inode = static_cast<std::uint64_t>(st.st_ino);
    if (S_ISDIR(st.st_mode))
        result.error = "it is a folder";
    else if (!S_ISREG(st.st_mode))
        result.error = "it is not a regular file";
    else if (st.st_size > kMaxProjectFileBytes)
        result.error =
            String::format("it is larger than %lld bytes", static_cast<long long>(kMaxProjectFileBytes));
    else
        readAll(fd, static_cast<std::size_t>(st.st_size), result);
    ::close(fd);
    return result;
}

} // namespace olv::build
