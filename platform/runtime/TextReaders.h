// Readers of text: LineNumberReader cuts a byte stream into lines, StringTokenizer cuts a
// text into tokens at delimiter characters.
#pragma once

#include "Streams.h"

#include <vector>

namespace olv {

// Reads lines ending in LF, CR LF or a lone CR; the ends are not part of the line. A last
// line without an end is a line too. Reads through its own buffer, so a pipe is read as far
// as it has data and no further.
class LineNumberReader {
public:
    explicit LineNumberReader(Ref<InputStream> in);

    // True when nothing is left: every line has been read. Waits for the next byte of a
    // stream that has none ready yet.
    bool isEndOfFile();
    // The next line, or an empty text at the end.
    String readLine();
    // The number of lines read so far.
    int getLineNumber() const { return m_lineNumber; }

private:
    int peekByte();
    Ref<InputStream> m_in;
    std::vector<std::uint8_t> m_buf;
    std::size_t m_pos = 0, m_count = 0;
    bool m_eof = false;
    int m_lineNumber = 0;
};

// Cuts a text into tokens separated by delimiter characters (by default white space).
//
// A token ends at the next delimiter, and that delimiter is used up with it; delimiters
// before a token are skipped. nextToken(delimiters) reads one token with another delimiter
// set and leaves the tokenizer's own set as it was, so a line such as
//   "  (java.lang.Thread)1   main   running"
// read with " " as its set gives "  " for nextToken("("), "java.lang.Thread" for
// nextToken(")") and then "1" for nextToken().
class StringTokenizer {
public:
    explicit StringTokenizer(String text, String delimiters = " \t\n\r\f");

    // True when a token is left (with the tokenizer's own delimiters).
    bool hasMoreTokens() const;
    // The next token, or an empty text when there is none.
    String nextToken();
    String nextToken(const String& delimiters);
    // The number of tokens left with the tokenizer's own delimiters.
    int countTokens() const;

private:
    String m_text;
    String m_delimiters;
    int m_pos = 0;
};

} // namespace olv
