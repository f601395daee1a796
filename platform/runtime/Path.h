// Path: operations on path texts. Both "/" and "\" separate names, since paths come from
// files written on either kind of system; cleanupPath turns a path into this system's form.
#pragma once

#include "String.h"

namespace olv {

struct Path {
    // The separator set of the runtime.
    static constexpr const char* kSeparators = "/\\";
    static bool isSeparator(char c) { return c == '/' || c == '\\'; }

    // Index of the first separator at or after `from`, or -1.
    static int getFirstSeparatorIndex(const String& path, int from = 0);
    // Index of the last separator, or -1.
    static int getLastSeparatorIndex(const String& path);

    // The text after the last separator (all of it without one): "a/b.txt" gives "b.txt".
    static String getFileName(const String& path);
    // The text before the last separator: "a/b.txt" gives "a", "/b" gives "/", "b" gives "".
    static String getPath(const String& path);
    // getPath, or "." for a bare name: the folder a relative file name stands in.
    static String getFolderOrCurrent(const String& path);
    // The file name without its extension: "a/b.tar.gz" gives "b.tar".
    static String getName(const String& path);
    // The file name's extension without its dot: "b.tar.gz" gives "gz"; "b", "b." and the
    // hidden name ".profile" give "".
    static String getExtension(const String& path);
    // The path without the extension and its dot: "a/b.txt" gives "a/b".
    static String stripExtension(const String& path);

    // A path that starts with a separator or a drive ("C:").
    static bool isAbsolute(const String& path);
    // `path` relative to `folder` (an absolute `path` stands alone), cleaned up.
    static String merge(const String& folder, const String& path);
    // True when `child` is `parent` or lies below it ("/a/b" holds "/a/b/c", not "/a/bc").
    static bool isParentChild(const String& parent, const String& child);
    // This system's form: "/" separators, no empty or "." names, ".." taken back against the
    // name before it (never above the root), no trailing separator. "a/.." gives ".".
    static String cleanupPath(const String& path);
};

} // namespace olv
