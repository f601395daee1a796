/*
 * Splits, joins and normalizes path texts without touching the disk, so links and missing folders
 * play no part. The splitting functions rest on the index of the last separator, and those that
 * deal with extensions share one helper that finds the dot. Joining ends in cleanupPath, which
 * rebuilds the path from its names, while splitting returns pieces of the text as written.
 */
#include "Path.h"

#include <vector>

namespace olv {

int Path::getFirstSeparatorIndex(const String& path, int from)
{
    return path.indexOfAny(kSeparators, from);
}

int Path::getLastSeparatorIndex(const String& path)
{
    for (int i = path.length() - 1; i >= 0; --i)
        if (isSeparator(path.charAt(i)))
            return i;
    return -1;
}

String Path::getFileName(const String& path)
{
    // Without a separator the index is -1, so the piece starts at 0 and is the whole text.
    return path.substring(getLastSeparatorIndex(path) + 1);
}

String Path::getPath(const String& path)
{
    const int sep = getLastSeparatorIndex(path);
    if (sep < 0)
        return String();
    // A separator at index 0 is the root; cutting before it would leave "", which stands for no
    // folder at all.
    return sep == 0 ? path.substring(0, 1) : path.substring(0, sep);
}

String Path::getFolderOrCurrent(const String& path)
{
    const String folder = getPath(path);
    return folder.isEmpty() ? String(".") : folder;
}

namespace {

// Index of the extension's dot in the path, or -1. A dot that starts the file name makes a
// hidden name, not an extension.
int extensionDot(const String& path)
{
    const int nameStart = Path::getLastSeparatorIndex(path) + 1;
    const int dot = path.lastIndexOf('.');
    // In "a.b/c" the last dot is at 1 and the name starts at 4, so a folder's dot does not count
    // either.
    return dot > nameStart ? dot : -1;
}

} // namespace

String Path::getName(const String& path)
{
    const int start = getLastSeparatorIndex(path) + 1;
    const int dot = extensionDot(path);
    return dot < 0 ? path.substring(start) : path.substring(start, dot);
}

String Path::getExtension(const String& path)
{
    const int dot = extensionDot(path);
    return dot < 0 ? String() : path.substring(dot + 1);
}

String Path::stripExtension(const String& path)
{
    const int dot = extensionDot(path);
    return dot < 0 ? path : path.substring(0, dot);
}

bool Path::isAbsolute(const String& path)
{
    if (path.isEmpty())
        return false;
    return isSeparator(path.charAt(0)) || (path.length() >= 2 && path.charAt(1) == ':');
}

String Path::merge(const String& folder, const String& path)
{
    if (folder.isEmpty() || isAbsolute(path))
        return cleanupPath(path);
    return cleanupPath(folder + "/" + path);
}

bool Path::isParentChild(const String& parent, const String& child)
{
    int n = parent.length();
    // Stops at one character so that the root "/" is not stripped to nothing.
    while (n > 1 && isSeparator(parent.charAt(n - 1)))
        --n;
    if (n == 0 || child.length() < n || !child.startsWith(parent.substring(0, n)))
        return false;
    // For "/a/b" and "/a/bc", n is 4 and the child's character there is "c", so the shared text
    // alone is not enough.
    return child.length() == n || isSeparator(parent.charAt(n - 1)) || isSeparator(child.charAt(n));
}

String Path::cleanupPath(const String& path)
{
    if (path.isEmpty())
        return String();
    const bool absolute = isSeparator(path.charAt(0));
    std::vector<String> names;
    int start = 0;
    while (start <= path.length()) {
        int end = getFirstSeparatorIndex(path, start);
        if (end < 0)
            end = path.length();
        const String name = path.substring(start, end);
        start = end + 1;
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // "a/../../b" drops "a", keeps the second ".." and gives "../b"; the absolute "/../b"
            // gives "/b".
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else if (!absolute)
                names.push_back(name);
            continue;
        }
        names.push_back(name);
    }
    String result = absolute ? "/" : "";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            result += '/';
        result += names[i];
    }
    return result.isEmpty() ? String(".") : result;
}

} // namespace olv
