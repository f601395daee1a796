/*
 * Builds generated source text line by line and turns raw text into string literals. The write and
 * append calls of CodeWriter end in writeToken, which adds to the current line or, when a
 * wrappable token would run too far, sends the line through flushLine and starts a continuation.
 * Two values steer the wrapping: m_wrapIndent is the extra indentation that later continuation
 * lines will get, and m_continuation is what the current line has. StringEscaper works on its own
 * and reuses one buffer, handing back a String each time.
 */
#include "codemodel/CodeWriter.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/UnicodeString.h"
#include "platform/runtime/Values.h"

namespace olv::codemodel {

CodeWriter::~CodeWriter()
{
    if (!m_output)
        return;
    try {
        m_output->flush();
    } catch (...) {
        // A destructor must not throw; the owner's close reports the stream's failure.
    }
}

// Returns the level it replaces, so a caller can restore it afterwards with a second call.
int CodeWriter::setIndent(int level)
{
    const int previous = m_level;
    m_level = level;
    return previous;
}

int CodeWriter::outdent()
{
    if (m_level > 0)
        --m_level;
    return m_level;
}

void CodeWriter::ensureSpace()
{
    // An empty line gets no space, so the next token still counts as the first on its line.
    if (!m_line.empty() && m_line.back() != ' ')
        m_line += ' ';
}

void CodeWriter::alignContinuation()
{
    // Rounds the text length up to whole indent steps and adds one. With a step of 4, 10
    // characters give (10 + 3) / 4 + 1 = 4 levels. The block level is not included, because
    // flushLine adds it.
    m_wrapIndent = (static_cast<int>(m_line.size()) + m_indentWidth - 1) / m_indentWidth + 1;
}

void CodeWriter::newLine()
{
    flushLine();
    // flushLine keeps the wrap indent for further continuation lines, so a line end must clear it
    // or the next statement would wrap at this one's alignment.
    m_wrapIndent = 0;
}

void CodeWriter::writeLine(const String& text)
{
    write(text);
    newLine();
}

void CodeWriter::writeLine(const String& text, char separator)
{
    write(text, separator);
    newLine();
}

void CodeWriter::writeInt(int value)
{
    writeToken(Integer::toString(value), 0, true);
}

void CodeWriter::writeQuoted(const String& text)
{
    // All three parts are appended, which never wraps, so a literal cannot be split between its
    // quotes and its text.
    append("\"");
    append(text);
    append("\"");
}

void CodeWriter::writeChar(char c)
{
    append("'");
    append(String(1, c));
    append("'");
}

void CodeWriter::writeAssignment(const String& name)
{
    write(name);
    append(" = ");
}

void CodeWriter::endCall()
{
    append(");");
    flushLine();
    m_wrapIndent = 0;
}

void CodeWriter::writeDeclaration(const String& type, const String& name)
{
    write(type);
    write(" ");
    write(name);
    append(";");
    newLine();
}

void CodeWriter::writeComment(const String& text)
{
    write("// ");
    writeLine(text);
}

// With arguments, the call is left open after the parenthesis: the caller writes them and finishes
// with endCall.
void CodeWriter::writeMethodCall(const String& object, const String& method, bool noArguments)
{
    write(object);
    write(".");
    write(method);
    if (noArguments)
        writeLine("();");
    else
        write("(");
}

void CodeWriter::writeDimension(const ui::Dimension& size)
{
    writeInt(size.width);
    writeComma();
    writeInt(size.height);
}

void CodeWriter::writeRectangle(const ui::Rectangle& rectangle)
{
    writeInt(rectangle.x);
    writeComma();
    writeInt(rectangle.y);
    writeComma();
    writeInt(rectangle.width);
    writeComma();
    writeInt(rectangle.height);
}

void CodeWriter::writeFont(const String& face, int style, int height)
{
    writeQuoted(face);
    writeComma();
    writeInt(style);
    writeComma();
    writeInt(-height);
}

void CodeWriter::writeToken(const String& text, char separator, bool canWrap)
{
    if (text.isEmpty())
        return;
    // The first token is taken at any length and without its separator, since wrapping here would
    // just write out an empty line.
    if (m_line.empty()) {
        m_line += text.str();
        return;
    }
    const long long room = m_width - static_cast<long long>(m_level + m_continuation) * m_indentWidth;
    // With width 80, level 2 and indent width 4, room is 72. A line of 70 plus a token of 12
    // overshoots by 10 and stays, while a token of 13 overshoots by 11 and wraps. The separator is
    // not counted, and it is dropped on a wrap.
    if (canWrap && static_cast<long long>(m_line.size()) + text.length() - room > m_slack) {
        flushLine();
        // Must follow flushLine, which resets m_continuation to 0.
        m_continuation = m_wrapIndent;
        m_line += text.str();
        return;
    }
    if (separator && m_line.back() != ' ')
        m_line += separator;
    m_line += text.str();
}

void CodeWriter::flushLine()
{
    // Added at the last moment, so the suffix plays no part in deciding where a line wraps.
    m_line += m_lineSuffix;
    const int tabs = m_level + m_continuation;
    m_out.assign(tabs > 0 ? static_cast<std::size_t>(tabs) : 0, '\t');
    m_out += m_line;
    if (m_output) {
        m_output->write(m_out.data(), 0, static_cast<int>(m_out.size()));
        m_output->write("\r\n", 0, 2);
    }
    // Lines and bytes are counted even when no stream is set; the 2 stands for CR LF.
    m_written += static_cast<std::int64_t>(m_out.size()) + 2;
    ++m_lineCount;
    m_continuation = 0;
    m_line.clear();
}

String StringEscaper::escape(const char* text, int length)
{
    m_buffer.clear();
    for (int i = 0; i < length; ++i)
        escapeChar(text[i]);
    return String(m_buffer);
}

String StringEscaper::escape(const char16_t* text, int count)
{
    m_buffer.clear();
    for (int i = 0; i < count; ++i)
        escapeChar(AsciiChar::convert(text[i]));
    return String(m_buffer);
}

String StringEscaper::quote(const String& text)
{
    m_buffer.assign(1, '"');
    for (const char c : text.str()) {
        // escapeChar copies these two unchanged, so they are handled here: a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            m_buffer += {'\\', c};
        else
            escapeChar(c);
    }
    m_buffer += '"';
    return String(m_buffer);
}

String StringEscaper::quoteJava(std::u16string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    m_buffer.assign(1, '"');
    for (const char16_t c : text) {
        switch (c) {
        case u'"':
            m_buffer += "\\\"";
            continue;
        case u'\\':
            m_buffer += "\\\\";
            continue;
        case u'\n':
            m_buffer += "\\n";
            continue;
        case u'\r':
            m_buffer += "\\r";
            continue;
        case u'\t':
            m_buffer += "\\t";
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            m_buffer += static_cast<char>(c);
            continue;
        }
        m_buffer += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            m_buffer += kHex[(c >> shift) & 0xF];
    }
    m_buffer += '"';
    return String(m_buffer);
}

String StringEscaper::quoteJava(const String& text)
{
    // The converted text is a temporary that lives until the inner call has returned, so the view
    // stays valid throughout.
    return quoteJava(std::u16string_view(UnicodeString::fromUtf8(text).units()));
}

void StringEscaper::escapeChar(char c)
{
    switch (c) {
    case '\0':
        return;
    case '\n':
        m_buffer += "\\n";
        return;
    case '\r':
        m_buffer += "\\r";
        return;
    case '\t':
        m_buffer += "\\t";
        return;
    default:
        m_buffer += c;
    }
}

} // namespace olv::codemodel
