// CodeWriter: the one emitter of generated source text. It gathers the tokens of a line,
// moves a token that would end more than `slack` columns past the margin to a continuation
// line, and writes each finished line, indented with one TAB per level and ended by CR LF, to
// an output stream. StringEscaper turns raw text into the body of a string literal. Neither
// knows the code model: every generator of source text uses them.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"
#include "platform/ui/model/Geometry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace olv::codemodel {

class CodeWriter {
public:
    CodeWriter() = default;
    // Flushes the stream (never the unfinished line) and lets it go; the owner closes it.
    ~CodeWriter();
    CodeWriter(const CodeWriter&) = delete;
    CodeWriter& operator=(const CodeWriter&) = delete;

    void setOutput(OutputStream* output) { m_output = output; }
    OutputStream* getOutput() const { return m_output.get(); }

    int setIndent(int level);
    int getIndent() const { return m_level; }
    void indent() { ++m_level; }
    // Never below 0; answers the resulting level.
    int outdent();

    void setWidth(int width) { m_width = width; }
    int getWidth() const { return m_width; }
    void setSlack(int slack) { m_slack = slack; }
    void setIndentWidth(int width) { m_indentWidth = width; }
    int getWrapIndent() const { return m_wrapIndent; }
    int getLineCount() const { return m_lineCount; }
    // Bytes written out so far, line ends included.
    std::int64_t getBytesWritten() const { return m_written; }
    // The text of the current line, without its indentation.
    const std::string& getLine() const { return m_line; }

    void write(const String& text) { writeToken(text, 0, true); }
    void write(const String& text, bool spaced) { writeToken(text, spaced ? ' ' : 0, true); }
    void write(const String& text, char separator) { writeToken(text, separator, true); }
    void writeSpaced(const String& text) { writeToken(text, ' ', true); }
    void append(const String& text) { writeToken(text, 0, false); }
    void append(const String& text, bool spaced) { writeToken(text, spaced ? ' ' : 0, false); }
    void ensureSpace();
    // Later continuation lines start one level past the text already on the line.
    void alignContinuation();
    // Added to every line written from now on, until set to empty.
    void setLineSuffix(const String& text) { m_lineSuffix = text.str(); }
    void newLine();
    void writeLine(const String& text);
    void writeLine(const String& text, char separator);
    void writeLineSpaced(const String& text) { writeLine(text, ' '); }
    void writeBoolean(bool value) { write(value ? "true" : "false"); }
    void writeInt(int value);
    // Neither escapes its text: callers pass it through StringEscaper first where needed.
    void writeQuoted(const String& text);
    void writeChar(char c);
    void writeComma() { append(", "); }
    void writeAssignment(const String& name);
    void endCall();
    void writeDeclaration(const String& type, const String& name);
    void writeComment(const String& text);
    void writeMethodCall(const String& object, const String& method, bool noArguments);
    void writeDimension(const ui::Dimension& size);
    void writeRectangle(const ui::Rectangle& rectangle);
    // A font as face, style and height negated; any font type with getName, getStyle and
    // getSize serves, so that the writer needs no window library.
    template <class Font>
    void writeFont(const Font& font)
    {
        writeFont(font.getName(), font.getStyle(), font.getSize());
    }
    void writeFont(const String& face, int style, int height);

    // The core of every write: separator 0 for none. See the class comment for the wrap rule.
    void writeToken(const String& text, char separator, bool canWrap);
    // Writes the line out (suffix, indentation, CR LF); the wrap indent stays.
    void flushLine();

private:
    Ref<OutputStream> m_output;
    std::string m_line;
    int m_level = 0;
    int m_width = 80;
    int m_slack = 10;
    int m_wrapIndent = 0;
    int m_continuation = 0;
    int m_indentWidth = 4;
    int m_lineCount = 0;
    std::int64_t m_written = 0;
    std::string m_lineSuffix;
    std::string m_out; // the line being written out, reused
};

class StringEscaper {
public:
    StringEscaper() { m_buffer.reserve(128); }
    // NUL is dropped; LF, CR and TAB become \n, \r and \t; everything else is copied, quotes
    // and backslashes included.
    String escape(const char* text, int length);
    String escape(const String& text) { return escape(text.str().data(), text.length()); }
    // Each character through AsciiChar::convert first.
    String escape(const char16_t* text, int count);
    String escapeBytes(const char* text, int length) { return escape(text, length); }
    // The text between double quotes as a literal that means exactly it: escape() with the
    // quote and the backslash escaped as well.
    String quote(const String& text);
    // A Java string literal, quotes included, that means exactly these UTF-16 units: quote,
    // backslash, LF, CR and TAB by their escapes, every other unit outside printable ASCII as
    // \uXXXX, so the literal stays on its line and nothing in the text can end it.
    String quoteJava(std::u16string_view text);
    // The same for UTF-8 text.
    String quoteJava(const String& text);

private:
    void escapeChar(char c);

    std::string m_buffer;
};

} // namespace olv::codemodel
