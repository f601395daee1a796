// ODBC statements: 10,000 INSERT statements run one by one through OdbcDatabase::executeSql on
// the SQLite driver, beside the same file piped into `isql -b` (the driver manager's own tool,
// on the same driver) and into `sqlite3`, in the same run. Each run starts on a new database
// file; CPU time is compared (the peers' as processes). Needs isql (package unixodbc), sqlite3
// and the SQLite ODBC driver (libsqliteodbc).
//
// Reading: 1,000,000 rows (integer, varchar(40), numeric(12,2), timestamp) read forward-only
// through a record set with every value turned to text, on SQLite beside `isql -b -d,` and
// `sqlite3`, and on a PostgreSQL server of the benchmark's own (pg-server.sh, packages
// postgresql-15 and odbc-postgresql) beside `isql` and `psql -At`: the clients' CPU time.
//
// Catalog: getTableDef of every table of a 200-table database (keys, an index and a foreign
// key each) beside `sqlite3 .schema` and `psql -c '\d+'` of the same database.
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "database/DatabaseClasses.h"
#include "database/OdbcDatabase.h"
#include "database/OdbcRecordset.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace olv;

// Counts the INSERTs only: the list also holds CREATE TABLE, BEGIN and COMMIT, so 10,003
// statements are run.
constexpr int kStatements = 10000;
const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
const char* const kPostgresDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
const char* const kPsql = "/usr/lib/postgresql/15/bin/psql";
constexpr int kReadRows = 1000000;
constexpr int kCatalogTables = 200;

// The members are initialized in the order of declaration, and both paths are built from dir, so
// dir must stay first.
struct Inserts {
    bench::ScratchDir dir;
    std::string database = (dir.path() / "bench.sqlite").string();
    std::string script = (dir.path() / "inserts.sql").string();
    std::vector<std::string> statements;

    Inserts()
    {
        registerRuntimeClasses();
        database::registerDatabaseClasses();
        // The trace of every statement would be the larger part of the work: it goes nowhere.
        CodeModule::setTraceHook([](const String&) {});
        // The driver manager's configuration is written into the scratch folder, so the benchmark
        // does not depend on data sources set up on the machine.
        const std::string folder = dir.path().string();
        std::ofstream(folder + "/odbcinst.ini")
            << "[SQLite3]\nDriver=" << kSqliteDriver << "\n[PostgreSQL Unicode]\nDriver=" << kPostgresDriver
            << "\n";
        std::ofstream(folder + "/odbc.ini")
            << "[BenchDatabase]\nDriver=" << kSqliteDriver << "\nDatabase=" << database << "\n";
        // ODBCSYSINI names the folder that holds odbcinst.ini, ODBCINI the data source file
        // itself. Both must be set before the first connection, and child processes such as isql
        // inherit them.
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);

        // One transaction: without it each statement's commit writes the journal, and the file
        // system's time would hide what the three clients spend.
        statements.push_back(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount NUMERIC(12,2))");
        statements.push_back("BEGIN");
        // For i = 3 the text is INSERT INTO t VALUES (3, 'name 3', 21.25). The largest i, 9999,
        // gives 69993.25, so the remainder changes no value at this count.
        for (int i = 0; i < kStatements; ++i)
            statements.push_back("INSERT INTO t VALUES (" + std::to_string(i) + ", 'name " +
                                 std::to_string(i) + "', " + std::to_string(i * 7 % 100000) + ".25)");
        statements.push_back("COMMIT");
        // The peers read the same statements, one per line with a semicolon added. The stream
        // closes at the end of the constructor, so the file is complete before a client opens it.
        std::ofstream out(script);
        for (const std::string& s : statements)
            out << s << ";\n";
    }
    // Removing a file that is not there is no error, so this also works before the first run.
    // Without it the next CREATE TABLE would find the table already there.
    void fresh() const { std::filesystem::remove(database); }
};

// Built on the first call and shared by all the benchmarks. The constructor of Reads calls this,
// so the Inserts object is complete earlier and is destroyed later than the Reads object, whose
// files lie in its folder.
Inserts& inserts()
{
    static Inserts f;
    return f;
}

// The table read, on SQLite and on a server of the benchmark's own, made once.
struct Reads {
    std::string sqlite = (inserts().dir.path() / "read.sqlite").string();
    std::string catalog = (inserts().dir.path() / "catalog.sqlite").string();
    std::string pgFolder;
    // Stays 0 if the server's state cannot be read, and the code that fills or stops the server is
    // then passed over.
    int pgPort = 0;

    Reads()
    {
        // The recursive query yields the numbers 1 to 1,000,000. Row 1 becomes 'name 1', 1.25,
        // 2023-11-14 22:13:21; the last row has the amount 0.25, as 1,000,000 % 100,000 is 0. The
        // PostgreSQL table below is filled by the same formulas.
        const std::string rows = "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < " +
                                 std::to_string(kReadRows) + ") ";
        bench::runTool({"sqlite3", sqlite,
                        "CREATE TABLE r (id INTEGER, name VARCHAR(40), amount NUMERIC(12,2), at TIMESTAMP);"
                        "INSERT INTO r " +
                            rows +
                            "SELECT i, 'name ' || i, (i % 100000) + 0.25, "
                            "datetime(1700000000 + i, 'unixepoch') FROM g;"});
        const std::string state = (inserts().dir.path() / "pg.state").string();
        bench::runTool({OLV_PG_SERVER_SCRIPT, "start"}, state);
        // The start script's output gives the folder first and the port second. If either is
        // missing, the port ends up as 0.
        std::ifstream(state) >> pgFolder >> pgPort;
        if (pgPort > 0)
            psql({"-c", "CREATE TABLE r (id integer, name varchar(40), amount numeric(12,2), at timestamp);"
                        "INSERT INTO r SELECT i, 'name ' || i, (i % 100000) + 0.25, "
                        "timestamp '2023-11-14 22:13:20' + i * interval '1 second' "
                        "FROM generate_series(1, " +
                            std::to_string(kReadRows) + ") i"});
        std::string ddl;
        // Each table refers to the one before it, c1 to c0 and so on, so they must be created in
        // this order; c0 has no foreign key. The five columns here are the 5 that oursCatalog
        // expects per table.
        for (int i = 0; i < kCatalogTables; ++i) {
            const std::string t = "c" + std::to_string(i);
            ddl += "CREATE TABLE " + t +
                   " (id integer PRIMARY KEY, name varchar(40) NOT NULL, code varchar(8) UNIQUE, " +
                   "amount numeric(12,2), up integer" +
                   (i > 0 ? " REFERENCES c" + std::to_string(i - 1) + "(id)" : "") + "); CREATE INDEX " + t +
                   "_name ON " + t + " (name);";
        }
        bench::runTool({"sqlite3", catalog, ddl});
        if (pgPort > 0)
            psql({"-c", ddl});
        const std::string folder = inserts().dir.path().string();
        // Appended, so that BenchDatabase stays in the file. This comes after the server's start
        // because the port must be known. With UseDeclareFetch the driver reads through a cursor,
        // here 10,000 rows at a time, instead of holding the whole result in memory.
        std::ofstream(folder + "/odbc.ini", std::ios::app)
            << "[BenchRead]\nDriver=" << kSqliteDriver << "\nDatabase=" << sqlite << "\n"
            << "[BenchCatalog]\nDriver=" << kSqliteDriver << "\nDatabase=" << catalog << "\n"
            << "[BenchPg]\nDriver=" << kPostgresDriver << "\nServername=127.0.0.1\nPort=" << pgPort
            << "\nDatabase=olvtest\nUseDeclareFetch=1\nFetch=10000\n";
    }
    // Runs while the scratch folder's object still exists, and only stops a server that gave a
    // port.
    ~Reads()
    {
        if (pgPort > 0)
            bench::runTool({OLV_PG_SERVER_SCRIPT, "stop", pgFolder});
    }
    std::vector<std::string> psqlArguments(const std::vector<std::string>& arguments) const
    {
        // psql takes a host that begins with a slash as the folder of a Unix socket, whereas the
        // ODBC data source connects to 127.0.0.1. -X keeps a user's psqlrc from changing the
        // output or the time.
        std::vector<std::string> argv{kPsql, "-h",      pgFolder, "-p",      std::to_string(pgPort),
                                      "-U",  "olvtest", "-d",     "olvtest", "-X",
                                      "-q"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    void psql(const std::vector<std::string>& arguments) const { bench::runTool(psqlArguments(arguments)); }
    // The DSN is the section that the constructor appends to odbc.ini, so a Reads object must
    // exist before this is used to connect.
    std::string pgConnect() const { return "DSN=BenchPg;UID=olvtest;PWD=olvtest-secret"; }
};

Reads& reads()
{
    static Reads f;
    return f;
}

// Opening and closing the database are part of each iteration, as each peer process also connects
// anew.
void oursRead(benchmark::State& state, const std::string& connect)
{
    std::size_t characters = 0;
    for (auto _ : state) {
        auto db = make<database::OdbcDatabase>();
        db->openEx(connect, database::OdbcDatabase::kNoPrompt);
        auto rs = make<database::OdbcRecordset>(db.get());
        rs->initStatement(database::OdbcRecordset::kForwardOnly, 0, database::OdbcRecordset::kReadOnly);
        rs->open("SELECT * FROM r");
        int rows = 0;
        // The first move comes before the first end test and steps onto row 1; an empty result
        // would leave rows at 0. Columns are numbered from 1.
        for (rs->move(1, database::OdbcRecordset::kNext); !rs->isEOF();
             rs->move(1, database::OdbcRecordset::kNext), ++rows)
            for (int c = 1; c <= rs->getColumnCount(); ++c)
                characters += rs->getFieldValue(c).length();
        rs->close();
        db->close();
        // Guards against a fast figure that comes from a read that stopped early.
        if (rows != kReadRows)
            state.SkipWithError("not every row was read");
    }
    // Keeps the sum of the lengths in use, so the compiler cannot drop it as an unused result.
    benchmark::DoNotOptimize(characters);
    state.counters["rows"] = kReadRows;
}

void oursCatalog(benchmark::State& state, const std::string& connect)
{
    // Adds up over all iterations, which is why the check multiplies by their number: two
    // iterations over 200 tables must give 2,000 columns.
    int columns = 0;
    for (auto _ : state) {
        auto db = make<database::OdbcDatabase>();
        db->openEx(connect, database::OdbcDatabase::kNoPrompt);
        for (int i = 0; i < kCatalogTables; ++i)
            columns += db->getTableDef(String("c" + std::to_string(i)))->getFieldCount();
        db->close();
    }
    if (columns != 5 * kCatalogTables * static_cast<int>(state.iterations()))
        state.SkipWithError("a table definition lacks columns");
    state.counters["tables"] = kCatalogTables;
}

// A peer's command with its standard input from a file.
std::vector<std::string> withInput(const std::vector<std::string>& argv, const std::string& input)
{
    // exec replaces the shell with the client, so the measured process is the client itself. Each
    // argument is put in single quotes and must therefore contain none.
    std::string line = "exec";
    for (const std::string& a : argv)
        line += " '" + a + "'";
    return {"sh", "-c", line + " < '" + input + "'"};
}

void ours(benchmark::State& state)
{
    const Inserts& f = inserts();
    for (auto _ : state) {
        // Deleting the old file is kept out of the time; creating the new one is part of the work,
        // as it is for the peers.
        state.PauseTiming();
        f.fresh();
        state.ResumeTiming();
        auto db = make<database::OdbcDatabase>();
        db->openEx("DSN=BenchDatabase", database::OdbcDatabase::kNoPrompt);
        // The statements go one by one in the order of the list, so BEGIN and COMMIT enclose all
        // the INSERTs here too.
        for (const std::string& statement : f.statements)
            db->executeSql(statement);
        db->close();
    }
    state.counters["statements"] = kStatements;
}

// The command is put into the shell line without quoting, so the shell splits it into its words.
void peer(benchmark::State& state, const std::string& command)
{
    const Inserts& f = inserts();
    for (auto _ : state) {
        f.fresh();
        const bench::ProcessCost cost =
            bench::runToolMeasured({"sh", "-c", "exec " + command + " < " + f.script});
        if (cost.status != 0)
            state.SkipWithError((command + " failed").c_str());
        // Sums the CPU time of the child over the iterations. Deleting the file above is work of
        // this process and does not enter this figure.
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    // Only the flags are taken from the helper's counter; its value of 0 is dropped, so the sum
    // stays.
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first because it sets the ODBC environment and registers the classes that everything
    // below relies on.
    inserts();
    benchmark::RegisterBenchmark("OursInserts", ours)->Unit(benchmark::kMillisecond)->MinTime(2);
    benchmark::RegisterBenchmark("IsqlInserts", [](benchmark::State& s) { peer(s, "isql -b BenchDatabase"); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
    benchmark::RegisterBenchmark("Sqlite3Inserts",
                                 [](benchmark::State& s) { peer(s, "sqlite3 " + inserts().database); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
    // The query for isql, which reads its statements from standard input; the other clients get
    // theirs as an argument.
    const std::string select = (inserts().dir.path() / "select.sql").string();
    std::ofstream(select) << "SELECT * FROM r\n";
    auto read = [](const char* name, auto run) {
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Iterations(2);
    };
    // argv is a function, called when the benchmark runs and not when it is registered. The paths
    // and the port come from reads(), which is first called further down.
    auto peerRead = [](const char* name, auto argv) {
        benchmark::RegisterBenchmark(name, [argv](benchmark::State& s) { bench::measurePeer(s, argv()); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseManualTime();
    };
    // The connection string names a section of odbc.ini, and the isql run below uses the same one,
    // so both go through the same driver to the same file.
    read("OursReadSqlite", [](benchmark::State& s) { oursRead(s, "DSN=BenchRead"); });
    peerRead("IsqlReadSqlite", [select] { return withInput({"isql", "-b", "-d,", "BenchRead"}, select); });
    peerRead("Sqlite3Read", [] {
        return std::vector<std::string>{"sqlite3", reads().sqlite, "SELECT * FROM r"};
    });
    read("OursReadPg", [](benchmark::State& s) { oursRead(s, reads().pgConnect()); });
    peerRead("IsqlReadPg", [select] {
        // isql takes the user and password as arguments after the data source, where our side has
        // them in the connection string.
        return withInput({"isql", "-b", "-d,", "BenchPg", "olvtest", "olvtest-secret"}, select);
    });
    peerRead("PsqlRead", [] { return reads().psqlArguments({"-At", "-c", "SELECT * FROM r"}); });
    read("OursCatalogSqlite", [](benchmark::State& s) { oursCatalog(s, "DSN=BenchCatalog"); });
    peerRead("Sqlite3Schema", [] { return std::vector<std::string>{"sqlite3", reads().catalog, ".schema"}; });
    read("OursCatalogPg", [](benchmark::State& s) { oursCatalog(s, reads().pgConnect()); });
    peerRead("PsqlDescribe", [] { return reads().psqlArguments({"-c", "\\d+"}); });
    // Builds the tables and starts the server before a benchmark runs; otherwise the first one to
    // ask for them would have this in its time.
    reads();
    // Each pair has our benchmark first and its peer second. The names must match the registered
    // ones exactly, so renaming a benchmark means changing it here too.
    return bench::runWithRatios(argc, argv,
                                {{"OursInserts", "IsqlInserts"},
                                 {"OursInserts", "Sqlite3Inserts"},
                                 {"OursReadSqlite", "IsqlReadSqlite"},
                                 {"OursReadSqlite", "Sqlite3Read"},
                                 {"OursReadPg", "IsqlReadPg"},
                                 {"OursReadPg", "PsqlRead"},
                                 {"OursCatalogSqlite", "Sqlite3Schema"},
                                 {"OursCatalogPg", "PsqlDescribe"}});
}
