#include "database/OdbcText.h"

#include "database/OdbcException.h"

namespace olv::database {

namespace {

bool isPasswordKey(const String& key)
{
    const String k = key.trim();
    return k.equalsIgnoreCase("PWD") || k.equalsIgnoreCase("PASSWORD");
}

// The end of an attribute value starting at `from`: past its closing brace when it is in
// braces ("}}" inside stands for "}"), else at the next ';' or the end.
int valueEnd(const String& text, int from)
{
    int i = from;
    while (i < text.length() && text.charAt(i) == ' ')
        ++i;
    if (i < text.length() && text.charAt(i) == '{') {
        for (++i; i < text.length(); ++i) {
            if (text.charAt(i) != '}')
                continue;
            if (i + 1 < text.length() && text.charAt(i + 1) == '}') {
                ++i;
                continue;
            }
            return i + 1;
        }
        return text.length();
    }
    const int semicolon = text.indexOf(';', from);
    return semicolon < 0 ? text.length() : semicolon;
}

String identifierText(const String& name)
{
    String shown;
    for (int i = 0; i < name.length(); ++i)
        shown += name.charAt(i) == '\0' ? String("\\0") : String::valueOf(name.charAt(i));
    return shown;
}

// The end of a run quoted by `quote` that starts at `from` (the opening quote), doubled quotes
// inside; -1 when it is not closed.
int quotedEnd(const String& text, int from, char quote)
{
    for (int i = from + 1; i < text.length(); ++i) {
        if (text.charAt(i) != quote)
            continue;
        if (i + 1 < text.length() && text.charAt(i + 1) == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

} // namespace

String removePasswordValues(const String& connect)
{
    StringBuffer out(connect.length());
    int i = 0;
    while (i < connect.length()) {
        const int equals = connect.indexOf('=', i);
        const int semicolon = connect.indexOf(';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // An attribute without a value ("ODBC").
            const int end = semicolon < 0 ? connect.length() : semicolon + 1;
            out.append(connect.substring(i, end));
            i = end;
            continue;
        }
        const String key = connect.substring(i, equals);
        const int end = valueEnd(connect, equals + 1);
        out.append(key).append('=');
        if (!isPasswordKey(key))
            out.append(connect.substring(equals + 1, end));
        i = end;
        // Whatever follows a braced value up to the separator belongs to it.
        const int next = connect.indexOf(';', i);
        if (next < 0) {
            if (!isPasswordKey(key))
                out.append(connect.substring(i));
            break;
        }
        if (!isPasswordKey(key))
            out.append(connect.substring(i, next));
        out.append(';');
        i = next + 1;
    }
    return out.toString();
}

String connectStringValue(const String& value)
{
    const bool plain = value.indexOfAny(";{") < 0 && value.trim().length() == value.length();
    if (plain)
        return value;
    // Parsers differ on "}}" inside braces: a value that would need it is refused rather than
    // risk one that ends early and lets the rest be read as further attributes.
    if (value.indexOf('}') >= 0)
        throw IllegalArgumentException(
            "a connect-string value holding both '}' and ';' or '{' cannot be passed");
    return "{" + value + "}";
}

String maskStringLiterals(const String& sql)
{
    StringBuffer out(sql.length());
    for (int i = 0; i < sql.length();) {
        const char c = sql.charAt(i);
        if (c == '"') {
            // A quoted name, whose quotes inside are no literal's.
            const int end = quotedEnd(sql, i, c);
            const int stop = end < 0 ? sql.length() : end;
            out.append(sql.substring(i, stop));
            i = stop;
            continue;
        }
        if (c != '\'') {
            out.append(c);
            ++i;
            continue;
        }
        out.append('?');
        const int end = quotedEnd(sql, i, '\'');
        i = end < 0 ? sql.length() : end;
    }
    return out.toString();
}

String quoteIdentifier(const String& name, char quote)
{
    if (quote == ' ' || quote == '\0')
        throw OdbcException(0, "The driver has no identifier quote character to quote \"" +
                                   identifierText(name) + "\"");
    if (name.isEmpty())
        throw OdbcException(0, String("An empty identifier cannot be quoted"));
    if (name.indexOf('\0') >= 0)
        throw OdbcException(0, "The identifier \"" + identifierText(name) + "\" holds a NUL character");
    StringBuffer out(name.length() + 2);
    out.append(quote);
    for (int i = 0; i < name.length(); ++i) {
        out.append(name.charAt(i));
        if (name.charAt(i) == quote)
            out.append(quote);
    }
    out.append(quote);
    return out.toString();
}

String convertBracketQuoting(const String& text, char quote)
{
    StringBuffer out(text.length());
    const int n = text.length();
    int i = 0;
    while (i < n) {
        const char c = text.charAt(i);
        const bool doubled = i + 1 < n && text.charAt(i + 1) == c;
        if (c == '\'' || (c == quote && quote != ' ')) {
            // A string literal or a name quoted already: nothing in it is bracket quoting.
            const int end = quotedEnd(text, i, c);
            const int stop = end < 0 ? n : end;
            out.append(text.substring(i, stop));
            i = stop;
        } else if ((c == '[' || c == ']') && doubled) {
            out.append(c);
            i += 2;
        } else if (c == ']') {
            throw OdbcException(0, "Unmatched \"]\" in \"" + identifierText(text) + "\"");
        } else if (c == '[') {
            String name;
            int j = i + 1;
            for (; j < n; ++j) {
                const char d = text.charAt(j);
                const bool twice = j + 1 < n && text.charAt(j + 1) == d;
                if ((d == '[' || d == ']') && twice) {
                    name += d;
                    ++j;
                } else if (d == ']') {
                    break;
                } else if (d == '[') {
                    j = n;
                } else {
                    name += d;
                }
            }
            if (j >= n)
                throw OdbcException(0,
                                    "Unclosed \"[\" before the identifier \"" + identifierText(name) + "\"");
            out.append(quoteIdentifier(name, quote));
            i = j + 1;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out.toString();
}

} // namespace olv::database
