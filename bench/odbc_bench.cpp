// ODBC statements: 10,000 INSERT statements run one by one through OdbcDatabase::executeSql on
// the SQLite driver, beside the same file piped into `isql -b` (the driver manager's own tool,
// on the same driver) and into `sqlite3`, in the same run. Each run starts on a new database
// file; CPU time is compared (the peers' as processes). Needs isql (package unixodbc), sqlite3
// and the SQLite ODBC driver (libsqliteodbc).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "database/DatabaseClasses.h"
#include "database/OdbcDatabase.h"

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

constexpr int kStatements = 10000;
const char* const kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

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
        const std::string folder = dir.path().string();
        std::ofstream(folder + "/odbcinst.ini") << "[SQLite3]\nDriver=" << kSqliteDriver << "\n";
        std::ofstream(folder + "/odbc.ini")
            << "[BenchDatabase]\nDriver=" << kSqliteDriver << "\nDatabase=" << database << "\n";
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);

        // One transaction: without it each statement's commit writes the journal, and the file
        // system's time would hide what the three clients spend.
        statements.push_back(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount NUMERIC(12,2))");
        statements.push_back("BEGIN");
        for (int i = 0; i < kStatements; ++i)
            statements.push_back("INSERT INTO t VALUES (" + std::to_string(i) + ", 'name " +
                                 std::to_string(i) + "', " + std::to_string(i * 7 % 100000) + ".25)");
        statements.push_back("COMMIT");
        std::ofstream out(script);
        for (const std::string& s : statements)
            out << s << ";\n";
    }
    void fresh() const { std::filesystem::remove(database); }
};

Inserts& inserts()
{
    static Inserts f;
    return f;
}

void ours(benchmark::State& state)
{
    const Inserts& f = inserts();
    for (auto _ : state) {
        state.PauseTiming();
        f.fresh();
        state.ResumeTiming();
        auto db = make<database::OdbcDatabase>();
        db->openEx("DSN=BenchDatabase", database::OdbcDatabase::kNoPrompt);
        for (const std::string& statement : f.statements)
            db->executeSql(statement);
        db->close();
    }
    state.counters["statements"] = kStatements;
}

void peer(benchmark::State& state, const std::string& command)
{
    const Inserts& f = inserts();
    for (auto _ : state) {
        f.fresh();
        const bench::ProcessCost cost =
            bench::runToolMeasured({"sh", "-c", "exec " + command + " < " + f.script});
        if (cost.status != 0)
            state.SkipWithError((command + " failed").c_str());
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

} // namespace

int main(int argc, char** argv)
{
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
    return bench::runWithRatios(argc, argv,
                                {{"OursInserts", "IsqlInserts"}, {"OursInserts", "Sqlite3Inserts"}});
}
