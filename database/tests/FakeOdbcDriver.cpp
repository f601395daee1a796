// A driver for the driver manager to load in tests, behaving as the connect string tells it:
// failures with as many diagnostic records as asked, long messages, capabilities a real
// driver would not report. Loaded through a test's own odbcinst.ini; it links nothing of the
// driver manager, whose calls arrive here by name.
//
// Connect-string keys (values are decimal unless said):
//   ApiConformance   SQL_ODBC_API_CONFORMANCE (1)
//   SqlConformance   SQL_ODBC_SQL_CONFORMANCE (1)
//   Quote            the identifier quote character, "none" for a blank (")
//   Diagnostics      statements fail with this many records (0: they succeed)
//   MessageLength    the length of the first record's text (40)
//   Rows             a statement's result: this many rows of "id" INTEGER (1, 2, ...) and
//                    "name" ("row1", ...) (0)
//   ColumnType       the SQL type "name" is described with (12, VARCHAR)
//   ColumnSize       the size "name" is described with, signed (20)
//   ValueLength      the length of each "name" value, filled with 'x' (its "row<n>" text)
//   Letter           the UTF-8 bytes, in hex, that fill each "name" value ValueLength times
//                    instead of 'x'; a column bound as SQL_C_WCHAR gets them in UTF-16
//   Deleted          the row reported deleted in the row status (none)
//   RowCount         what SQLRowCount answers; "fail" for an error (0)
//   ExtendedFetch    0: SQLGetFunctions says extended fetch is not there (1)
//   PrepareNeeds     SQLPrepare fails with HYC00 unless the concurrency is this (any)
//   FailRow          fetching this row fails with 08S01, as a dropped connection does (none)
// The data source named "FakeLogin" refuses every login but user "alice", password "s3cret;x".
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Answers ODBC calls from memory, with the connect string deciding what each one reports.
// SQLDriverConnect parses the string into the connection's map, and later calls look their
// settings up there through the statement's connection pointer. Executing a statement sets its row
// count and puts the position before the first row; fetching then moves the position and writes
// made-up values into the buffers bound earlier. Failures leave records on the handle, which the
// diagnostic calls read by number until the next execute, prepare or fetch on that statement
// clears them.
struct Record {
    std::string state;
    SQLINTEGER native = 0;
    std::string text;
};

// What environments, connections and statements share, so that the diagnostic calls can read
// records from a handle of whichever type. It has no virtual destructor: a handle must be deleted
// as the type it was made as.
struct Handle {
    SQLSMALLINT type = 0;
    std::vector<Record> records;
};

struct Env : Handle {};

// A connection and its settings. parseConnect stores keys in upper case, so lookups here must use
// upper case too: "ROWS" finds a setting written as Rows.
struct Dbc : Handle {
    std::map<std::string, std::string> config;
    bool connected = false;

    std::string value(const std::string& key, const std::string& fallback) const
    {
        auto it = config.find(key);
        return it == config.end() ? fallback : it->second;
    }
    // The fallback stands in only for a missing key: a value that is empty or not a number reads
    // as 0. Base 0 also takes prefixes, so "0x10" is 16 and "010" is 8.
    long number(const std::string& key, long fallback) const
    {
        auto it = config.find(key);
        return it == config.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
    }
};

// Where a column's value goes, as SQLBindCol was told. The memory belongs to the caller and must
// stay valid for as long as rows are fetched into it.
struct Binding {
    SQLSMALLINT cType = 0;
    SQLPOINTER buffer = nullptr;
    SQLLEN size = 0;
    SQLLEN* length = nullptr;
};

struct Stmt : Handle {
    // Borrowed, not owned: the connection must outlive its statements, which read their settings
    // from it on each call.
    Dbc* dbc = nullptr;
    // Zero differs from -1: an executed statement with no rows still has its two columns, and
    // fetching from it gives SQL_NO_DATA instead of an error.
    long rows = -1;    // -1: no result
    long position = 0; // 0 before the first row, rows + 1 after the last
    SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
    // The caller's memory, written on each fetched row when set. SQLExtendedFetch swaps in another
    // for the length of one call.
    SQLUSMALLINT* rowStatus = nullptr;
    // By column number, where 0 is the bookmark column. Bindings survive a new execute, as nothing
    // there clears them.
    std::map<int, Binding> bindings;
};

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 0x7F can be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Attributes "key=value" separated by ';', a value in braces with "}}" for "}".
void parseConnect(Dbc& dbc, const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // Text with no further '=' ends the parse, and the attributes found so far stay.
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string key = upper(text.substr(at, equals - at));
        std::string value;
        std::size_t i = equals + 1;
        if (i < text.size() && text[i] == '{') {
            // A doubled brace adds one '}' and skips its twin through i++; a single one ends the
            // value. So "{a;b}}c}" gives "a;b}c", with the semicolon kept as text.
            for (++i; i < text.size(); ++i) {
                if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}')
                    value += text[i++];
                else if (text[i] == '}')
                    break;
                else
                    value += text[i];
            }
            // Goes on from the closing brace to the separator, so whatever stands between them is
            // dropped. A value whose brace is never closed takes the rest of the text, and the
            // search then finds nothing.
            i = text.find(';', i);
        } else {
            const std::size_t end = text.find(';', i);
            value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end;
        }
        // A key given twice keeps its last value.
        dbc.config[key] = value;
        at = i == std::string::npos ? text.size() : i + 1;
    }
}

// The common way out for text: the full length is reported even when the copy is cut, so that a
// caller can see how much room it needs. "hello" into 4 bytes gives "hel", a terminator, length 5
// and SQL_SUCCESS_WITH_INFO. Without a buffer only the length is given, with that same return
// code.
SQLRETURN copyText(const std::string& text, SQLPOINTER out, SQLSMALLINT size, SQLSMALLINT* length)
{
    if (length)
        *length = static_cast<SQLSMALLINT>(text.size());
    if (out && size > 0) {
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(out, text.data(), n);
        static_cast<char*>(out)[n] = '\0';
        return n < text.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
    return SQL_SUCCESS_WITH_INFO;
}

// Diagnostic records as the configuration asks: a first record of the asked length, then
// numbered ones.
void postRecords(Handle* handle, const Dbc& dbc, long count)
{
    const long length = dbc.number("MESSAGELENGTH", 40);
    std::string first = "[Fake][Driver] ";
    // Pads with letters that depend on the position, so that a cut or shifted message can be told
    // from a whole one. The prefix has 15 characters, so padding starts at 'p'.
    while (static_cast<long>(first.size()) < length)
        first += static_cast<char>('a' + first.size() % 26);
    // The substr shortens the prefix itself when the asked length is below 15; a negative length
    // gives an empty text.
    handle->records.push_back({"42000", 1, first.substr(0, static_cast<std::size_t>(std::max(length, 0L)))});
    // The first record is already posted, so numbering goes on at 2. A count of 3 gives native
    // codes 1, 2 and 3, the first with state 42000 and the others with 01000.
    for (long i = 1; i < count; ++i)
        handle->records.push_back(
            {"01000", static_cast<SQLINTEGER>(i + 1), "[Fake][Driver] record " + std::to_string(i + 1)});
}

// Two digits make a byte, so "E282AC" gives three bytes. A last digit without a partner is
// ignored.
std::string unhex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// UTF-8 to UTF-16 code units in this platform's order.
std::string utf16(const std::string& text)
{
    std::string out;
    const auto put = [&out](unsigned unit) {
        const auto u = static_cast<std::uint16_t>(unit);
        out.append(reinterpret_cast<const char*>(&u), 2);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow. Each of those adds six bits
        // below, and the mask on the next line keeps the lead's own bits: five, four or three of
        // them for one, two or three followers.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        unsigned code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        // The bound on i + k keeps a sequence cut off at the end of the text from being read past
        // it.
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(extra) + 1;
        // Code points above 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600: its
        // upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return out;
}

} // namespace

extern "C" {

// Makes the object behind a handle; it lives until SQLFreeHandle gets it with the same type. For a
// statement the input handle is its connection. An unknown type returns before the output is
// touched.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    Handle* made = nullptr;
    switch (type) {
    case SQL_HANDLE_ENV:
        made = new Env;
        break;
    case SQL_HANDLE_DBC:
        made = new Dbc;
        break;
    case SQL_HANDLE_STMT: {
        auto* stmt = new Stmt;
        stmt->dbc = static_cast<Dbc*>(input);
        made = stmt;
        break;
    }
    default:
        return SQL_ERROR;
    }
    made->type = type;
    *output = made;
    return SQL_SUCCESS;
}

// The type picks the cast, so that the right destructor runs and the records, settings or bindings
// are released with the handle.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        delete static_cast<Env*>(handle);
        break;
    case SQL_HANDLE_DBC:
        delete static_cast<Dbc*>(handle);
        break;
    case SQL_HANDLE_STMT:
        delete static_cast<Stmt*>(handle);
        break;
    default:
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER* length)
{
    if (value)
        *static_cast<SQLINTEGER*>(value) = SQL_OV_ODBC3;
    if (length)
        *length = sizeof(SQLINTEGER);
    return SQL_SUCCESS;
}

// Parses the settings before anything else, since the login check reads the data source, user and
// password from them. A refused login leaves its record on the connection handle, where the caller
// can fetch it after SQL_ERROR.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT)
{
    auto* dbc = static_cast<Dbc*>(handle);
    const std::string text = inLength == SQL_NTS ? std::string(reinterpret_cast<char*>(in))
                                                 : std::string(reinterpret_cast<char*>(in), inLength);
    parseConnect(*dbc, text);
    // The data source "FakeLogin" takes only this user and password, as a server would.
    if (dbc->value("DSN", "") == "FakeLogin" &&
        (dbc->value("UID", "") != "alice" || dbc->value("PWD", "") != "s3cret;x")) {
        dbc->records.push_back(
            {"28000", 18456, "[Fake][Driver] Login failed for user '" + dbc->value("UID", "") + "'"});
        return SQL_ERROR;
    }
    dbc->connected = true;
    // The return code of copyText is passed over: a completed string that is cut, or not wanted,
    // does not turn the connection into a warning.
    copyText(text, out, outSize, outLength);
    return SQL_SUCCESS;
}

// Ignores its arguments and fills in no settings, so statements on such a connection run with the
// defaults.
SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                             SQLSMALLINT)
{
    static_cast<Dbc*>(handle)->connected = true;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle)
{
    static_cast<Dbc*>(handle)->connected = false;
    return SQL_SUCCESS;
}

// The lambdas fix the width of an answer: text through copyText, two bytes through small, four
// through word. The width must suit the information type, because the caller's buffer is written
// without looking at its size.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                             SQLSMALLINT* length)
{
    auto* dbc = static_cast<Dbc*>(handle);
    auto text = [&](const std::string& s) {
        return copyText(s, value, size, length);
    };
    auto small = [&](long v) {
        if (value)
            *static_cast<SQLSMALLINT*>(value) = static_cast<SQLSMALLINT>(v);
        if (length)
            *length = sizeof(SQLSMALLINT);
        return SQL_SUCCESS;
    };
    auto word = [&](long v) {
        if (value)
            *static_cast<SQLUINTEGER*>(value) = static_cast<SQLUINTEGER>(v);
        if (length)
            *length = sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
    };
    switch (type) {
    case SQL_DRIVER_ODBC_VER:
        return text(dbc->value("ODBCVERSION", "03.00"));
    case SQL_DBMS_NAME:
        return text("Fake");
    case SQL_DBMS_VER:
        return text("01.00.0000");
    case SQL_DRIVER_NAME:
        return text("FakeOdbcDriver.so");
    case SQL_DATA_SOURCE_READ_ONLY:
        return text(dbc->value("READONLY", "N"));
    case SQL_IDENTIFIER_QUOTE_CHAR: {
        const std::string quote = dbc->value("QUOTE", "\"");
        // A blank is how ODBC says that identifiers cannot be quoted. It has its own word here,
        // which must be written in lower case.
        return text(quote == "none" ? " " : quote);
    }
    case SQL_ODBC_API_CONFORMANCE:
        return small(dbc->number("APICONFORMANCE", 1));
    case SQL_ODBC_SQL_CONFORMANCE:
        return small(dbc->number("SQLCONFORMANCE", 1));
    case SQL_TXN_CAPABLE:
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        return small(0);
    case SQL_SCROLL_OPTIONS:
        // The values of this and the other bit masks are passed on unchecked, so a test can claim
        // any combination.
        return word(dbc->number("SCROLLOPTIONS", SQL_SO_FORWARD_ONLY | SQL_SO_STATIC));
    case SQL_SCROLL_CONCURRENCY:
        return word(dbc->number("SCROLLCONCURRENCY", SQL_SCCO_READ_ONLY));
    case SQL_LOCK_TYPES:
        return word(SQL_LCK_NO_CHANGE);
    case SQL_BOOKMARK_PERSISTENCE:
        return word(dbc->number("BOOKMARKPERSISTENCE", 0));
    case SQL_POS_OPERATIONS:
        return word(
            dbc->number("POSOPERATIONS", SQL_POS_POSITION | SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD));
    case SQL_GETDATA_EXTENSIONS:
        return word(SQL_GD_BOUND);
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
        // Scrolling by itself, so that the driver manager leaves its cursor library out.
        return word(SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BOOKMARK);
    case SQL_FETCH_DIRECTION:
        return word(SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                    SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE | SQL_FD_FETCH_BOOKMARK);
    default:
        // Whatever else a driver manager asks is answered as nothing, in either form.
        if (value && size > 0)
            std::memset(value, 0, std::min<std::size_t>(size, sizeof(SQLUINTEGER)));
        else if (value)
            *static_cast<SQLUINTEGER*>(value) = 0;
        if (length)
            *length = 0;
        return SQL_SUCCESS;
    }
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER* length)
{
    if (value)
        *static_cast<SQLUINTEGER*>(value) = 0;
    if (length)
        *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported)
{
    // Read once for the three forms of the question below, so that a driver set to lack extended
    // fetch says so in each of them.
    const bool extended = static_cast<Dbc*>(handle)->number("EXTENDEDFETCH", 1) != 0;
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
        std::memset(supported, 0xff, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * sizeof(SQLUSMALLINT));
        // In this form each function has one bit: the number shifted right by 4 picks the word and
        // its low four bits the place in it. Extended fetch is number 59, so bit 11 of word 3 is
        // cleared.
        if (!extended)
            supported[SQL_API_SQLEXTENDEDFETCH >> 4] &= ~(1 << (SQL_API_SQLEXTENDEDFETCH & 0xF));
        return SQL_SUCCESS;
    }
    if (function == SQL_API_ALL_FUNCTIONS) {
        // The older form is an array of 100 entries, one per function, indexed by the number
        // itself.
        std::fill(supported, supported + 100, SQL_TRUE);
        supported[SQL_API_SQLEXTENDEDFETCH] = extended ? SQL_TRUE : SQL_FALSE;
        return SQL_SUCCESS;
    }
    *supported = function == SQL_API_SQLEXTENDEDFETCH && !extended ? SQL_FALSE : SQL_TRUE;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle)
{
    auto* stmt = static_cast<Stmt*>(handle);
    // Records of an earlier call must go first, or they would be read as belonging to this one.
    stmt->records.clear();
    const long count = stmt->dbc->number("DIAGNOSTICS", 0);
    // A failure returns before the row count and position change.
    if (count > 0) {
        postRecords(stmt, *stmt->dbc, count);
        return SQL_ERROR;
    }
    stmt->rows = stmt->dbc->number("ROWS", 0);
    // Before the first row, so that the first SQL_FETCH_NEXT arrives at row 1.
    stmt->position = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR*, SQLINTEGER)
{
    return SQLExecute(handle);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR*, SQLINTEGER)
{
    auto* stmt = static_cast<Stmt*>(handle);
    stmt->records.clear();
    // Without the setting, -1 lets any concurrency through. Otherwise the concurrency must have
    // been set with SQLSetStmtAttr before the prepare, as a caller does that tries one after
    // another until one is accepted.
    const long needs = stmt->dbc->number("PREPARENEEDS", -1);
    if (needs >= 0 && static_cast<long>(stmt->concurrency) != needs) {
        stmt->records.push_back({"HYC00", 0, "[Fake][Driver] Optional feature not implemented"});
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* columns)
{
    // The count depends on the execute, not on the prepare: a statement that has not been executed
    // yet reports no columns.
    if (columns)
        *columns = static_cast<Stmt*>(handle)->rows >= 0 ? 2 : 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT size,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* columnSize,
                                 SQLSMALLINT* digits, SQLSMALLINT* nullable)
{
    // Settings are read straight from the connection, so a description is available before the
    // statement has run.
    const Dbc& dbc = *static_cast<Stmt*>(handle)->dbc;
    copyText(column == 1 ? "id" : "name", name, size, nameLength);
    if (type)
        *type = column == 1 ? SQL_INTEGER : static_cast<SQLSMALLINT>(dbc.number("COLUMNTYPE", SQL_VARCHAR));
    // The setting is signed and the output is not: a ColumnSize of -1 arrives as the largest
    // SQLULEN, the kind of size a caller has to bound for itself.
    if (columnSize)
        *columnSize = column == 1 ? 10 : static_cast<SQLULEN>(dbc.number("COLUMNSIZE", 20));
    if (digits)
        *digits = 0;
    if (nullable)
        *nullable = column == 1 ? SQL_NO_NULLS : SQL_NULLABLE;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                             SQLLEN size, SQLLEN* length)
{
    // Binding a column again replaces its entry. A null buffer is kept as well, and writeRow skips
    // it, which is how a column is unbound.
    static_cast<Stmt*>(handle)->bindings[column] = {cType, buffer, size, length};
    return SQL_SUCCESS;
}

// Writes the current row into the bound buffers; answers whether a value was cut.
bool writeRow(Stmt& stmt)
{
    bool cut = false;
    const long row = stmt.position;
    for (auto& [column, binding] : stmt.bindings) {
        if (!binding.buffer)
            continue;
        // The bookmark is the row number in four bytes. Like the id below, it is written without a
        // look at the bound type or size, so the buffer must hold that much.
        if (column == 0) {
            const SQLUINTEGER bookmark = static_cast<SQLUINTEGER>(row);
            std::memcpy(binding.buffer, &bookmark, sizeof bookmark);
        } else if (column == 1) {
            const SQLINTEGER id = static_cast<SQLINTEGER>(row);
            std::memcpy(binding.buffer, &id, sizeof id);
            if (binding.length)
                *binding.length = sizeof id;
        } else {
            // A length of 0 means an empty value, and only a negative one selects the "row<n>"
            // text. The default letter, hex 78, is 'x'.
            const long length = stmt.dbc->number("VALUELENGTH", -1);
            const std::string letter = unhex(stmt.dbc->value("LETTER", "78"));
            std::string value = length >= 0 ? "" : "row" + std::to_string(row);
            // The length counts letters, not bytes: 3 times E282AC is 9 bytes as UTF-8 and, after
            // the conversion below, 6 bytes as UTF-16.
            for (long i = 0; i < length; ++i)
                value += letter;
            if (binding.cType == SQL_C_WCHAR)
                value = utf16(value);
            // Whole code units, as a driver cuts: a UTF-16 one may still split a surrogate pair.
            const std::size_t unit = binding.cType == SQL_C_WCHAR ? 2 : 1;
            // Keeps one unit back for the terminator and rounds down to whole units: 7 bytes of
            // UTF-16 leave 5, so 4 are used for text and 2 for the terminator.
            const std::size_t room = binding.size > static_cast<SQLLEN>(unit)
                                         ? (static_cast<std::size_t>(binding.size) - unit) / unit * unit
                                         : 0;
            const std::size_t n = std::min(value.size(), room);
            // A buffer too small even for the terminator is left untouched; the full length is
            // still reported below.
            if (binding.size >= static_cast<SQLLEN>(unit)) {
                std::memcpy(binding.buffer, value.data(), n);
                std::memset(static_cast<char*>(binding.buffer) + n, 0, unit);
            }
            if (binding.length)
                *binding.length = static_cast<SQLLEN>(value.size());
            cut = cut || n < value.size();
        }
    }
    // A deleted row still gets its values written and counts as fetched; just its status differs.
    // Rows start at 1, so the default of -1 matches none.
    if (stmt.rowStatus)
        *stmt.rowStatus = row == stmt.dbc->number("DELETED", -1) ? SQL_ROW_DELETED : SQL_ROW_SUCCESS;
    return cut;
}

// Works out the target row, checks it, and moves the position only then. All fetch calls end up
// here, so the record clearing, the failing row and the truncation warning are the same for each.
SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset)
{
    auto* stmt = static_cast<Stmt*>(handle);
    stmt->records.clear();
    if (stmt->rows < 0)
        return SQL_ERROR;
    long target = stmt->position;
    switch (orientation) {
    case SQL_FETCH_NEXT:
        target = stmt->position + 1;
        break;
    case SQL_FETCH_FIRST:
        target = 1;
        break;
    case SQL_FETCH_LAST:
        target = stmt->rows;
        break;
    case SQL_FETCH_PRIOR:
        target = stmt->position - 1;
        break;
    case SQL_FETCH_ABSOLUTE:
        // Negative offsets count from the end: with 3 rows, -1 gives 3 + 1 - 1 = 3, the last one.
        // Offset 0 lands before the first row and gives no data.
        target = offset < 0 ? stmt->rows + 1 + offset : offset;
        break;
    case SQL_FETCH_RELATIVE:
        target = stmt->position + offset;
        break;
    default:
        return SQL_ERROR;
    }
    if (target < 1 || target > stmt->rows) {
        // Parks the position just outside the result however far the target was, so that one step
        // back from the end reaches the last row again.
        stmt->position = target < 1 ? 0 : stmt->rows + 1;
        return SQL_NO_DATA;
    }
    // Comes before the position moves: after the failure the statement still stands on the row
    // before, and a further SQL_FETCH_NEXT fails on the same row again.
    if (target == stmt->dbc->number("FAILROW", -1)) {
        stmt->records.push_back({"08S01", 0, "[Fake][Driver] Communication link failure"});
        return SQL_ERROR;
    }
    stmt->position = target;
    // A cut value is a warning, not a failure: the row has been fetched and the position has
    // moved.
    if (writeRow(*stmt)) {
        stmt->records.push_back({"01004", 0, "[Fake][Driver] String data, right truncated"});
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// The driver manager takes a driver without it for one that cannot scroll.
SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* count,
                                   SQLUSMALLINT* status)
{
    auto* stmt = static_cast<Stmt*>(handle);
    // The caller's status array holds for this call alone. The one set through SQLSetStmtAttr is
    // put back afterwards, whatever the fetch returned, so later fetches do not write into memory
    // that may be gone.
    SQLUSMALLINT* kept = stmt->rowStatus;
    if (status)
        stmt->rowStatus = status;
    const SQLRETURN rc = SQLFetchScroll(handle, static_cast<SQLSMALLINT>(orientation), offset);
    stmt->rowStatus = kept;
    // One row is fetched at a time, so the count is 1 or 0; a row with cut values counts.
    if (count)
        *count = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO ? 1 : 0;
    return rc;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle)
{
    return SQLFetchScroll(handle, SQL_FETCH_NEXT, 0);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT)
{
    // An execute gives a single result, so there is never a next one.
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count)
{
    const Dbc& dbc = *static_cast<Stmt*>(handle)->dbc;
    // Compared as text before it is read as a number, since "fail" would otherwise read as 0 rows.
    if (dbc.value("ROWCOUNT", "") == "fail")
        return SQL_ERROR;
    *count = dbc.number("ROWCOUNT", 0);
    return SQL_SUCCESS;
}

// The driver manager frees statements through SQLFreeHandle.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER)
{
    auto* stmt = static_cast<Stmt*>(handle);
    // ODBC passes integer attributes in the pointer argument itself, so the concurrency is the
    // pointer's value and not what it points to. Other attributes are accepted and dropped.
    if (attribute == SQL_ATTR_CONCURRENCY)
        stmt->concurrency = reinterpret_cast<SQLULEN>(value);
    else if (attribute == SQL_ATTR_ROW_STATUS_PTR)
        stmt->rowStatus = static_cast<SQLUSMALLINT*>(value);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                 SQLINTEGER* length)
{
    if (value)
        *static_cast<SQLULEN*>(value) =
            attribute == SQL_ATTR_CONCURRENCY ? static_cast<Stmt*>(handle)->concurrency : 0;
    if (length)
        *length = sizeof(SQLULEN);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT size, SQLSMALLINT* length)
{
    auto* h = static_cast<Handle*>(handle);
    // Numbers start at 1, and SQL_NO_DATA past the last record is what ends a caller's loop.
    // Reading does not remove a record, so it can be asked for again.
    if (number < 1 || static_cast<std::size_t>(number) > h->records.size())
        return SQL_NO_DATA;
    const Record& record = h->records[static_cast<std::size_t>(number - 1)];
    // Six bytes: the five characters of a state and the terminator.
    if (state)
        std::memcpy(state, record.state.c_str(), 6);
    if (native)
        *native = record.native;
    return copyText(record.text, text, size, length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length)
{
    auto* h = static_cast<Handle*>(handle);
    // The record count belongs to the handle as a whole, so it is answered before the record
    // number is checked; it is asked for with number 0, which would fail that check.
    if (field == SQL_DIAG_NUMBER) {
        *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(h->records.size());
        return SQL_SUCCESS;
    }
    if (number < 1 || static_cast<std::size_t>(number) > h->records.size())
        return SQL_NO_DATA;
    const Record& record = h->records[static_cast<std::size_t>(number - 1)];
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        return copyText(record.state, value, size, length);
    case SQL_DIAG_MESSAGE_TEXT:
        return copyText(record.text, value, size, length);
    case SQL_DIAG_NATIVE:
        *static_cast<SQLINTEGER*>(value) = record.native;
        return SQL_SUCCESS;
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        return copyText("ODBC 3.0", value, size, length);
    default:
        return SQL_NO_DATA;
    }
}

} // extern "C"
