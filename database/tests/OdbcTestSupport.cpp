/*
 * Points the process's ODBC driver manager at a temporary configuration, builds connect strings
 * for its drivers, and runs the command-line tools that check results from outside the driver.
 * OdbcTestConfig::get() has to run before the first ODBC call, so both PgServer factories,
 * SqlitePeer and PeerDatabaseTest::SetUp() call it themselves. PgServer wraps either the server
 * named by OLV_PG_STATE or one it started, and only the latter is stopped on destruction. The two
 * Peer classes hide which database a parameterized test is talking to.
 */
#include "database/tests/OdbcTestSupport.h"

#include "platform/os/ProgramResources.h"
#include "platform/runtime/CodeModule.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace olv::database::testing {

namespace {

constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr const char* kPostgresDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // An open that failed leaves the stream in a failed state, so this one test covers it too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Removes the configuration folder when the process ends.
struct FolderRemover {
    std::string folder;
    ~FolderRemover()
    {
        // The error_code overload reports a failed removal instead of throwing, which from a
        // destructor would end the process. The folder is still empty when mkdtemp failed.
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

// Reads a folder and a port separated by white space, so "/tmp/pg 5433" gives {"/tmp/pg", 5433}. A
// missing file or number leaves the port 0, which callers take as no server.
std::pair<std::string, int> readState(const std::string& file)
{
    std::ifstream in(file);
    std::string folder;
    int port = 0;
    in >> folder >> port;
    return {folder, port};
}

} // namespace

OdbcTestConfig& OdbcTestConfig::get()
{
    static OdbcTestConfig config;
    return config;
}

OdbcTestConfig::OdbcTestConfig()
{
    static FolderRemover remover;
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/olv-odbc.XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
    remover.folder = m_folder;
    os::installProgramResources(globalCodeModule());

    // The section names must match the Driver={...} parts of sqliteConnect(), fakeConnect() and
    // PgServer::connect().
    writeFile(m_folder + "/odbcinst.ini",
              std::string("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=") + kSqliteDriver +
                  "\n\n[PostgreSQL Unicode]\nDescription=PostgreSQL "
                  "ODBC driver (Unicode)\nDriver=" +
                  kPostgresDriver + "\n\n[Fake]\nDescription=Test driver\nDriver=" + OLV_FAKE_ODBC_DRIVER +
                  "\n");
    std::string sources = "[TestDatabase]\nDescription=Test database\nDriver=" + std::string(kSqliteDriver) +
                          "\nDatabase=" + testDatabaseFile() + "\n\n[FakeLogin]\nDriver=Fake\n";
    // The fixture's server as a data source, when the tests run beside one.
    if (const char* state = std::getenv("OLV_PG_STATE")) {
        // A state file without a port only leaves the data source out here; PgServer::shared() is
        // what throws for it.
        const auto [folder, port] = readState(state);
        if (port > 0)
            sources +=
                "\n[TestPostgres]\nDescription=Test server\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                "Port=" +
                std::to_string(port) +
                "\nDatabase=olvtest\nUsername=olvtest\nPassword=" + PgServer::kPassword + "\n";
    }
    writeFile(m_folder + "/odbc.ini", sources);
    // Set after both files are complete. ODBCSYSINI names the folder that holds odbcinst.ini,
    // ODBCINI the odbc.ini file itself, and the 1 replaces values inherited from the environment.
    setenv("ODBCSYSINI", m_folder.c_str(), 1);
    setenv("ODBCINI", (m_folder + "/odbc.ini").c_str(), 1);
}

std::string OdbcTestConfig::sqliteConnect(const std::string& name) const
{
    return "Driver={SQLite3};Database=" + m_folder + "/" + name;
}

std::string OdbcTestConfig::fakeConnect(const std::string& attributes) const
{
    return "Driver={Fake};" + attributes;
}

PgServer& PgServer::shared()
{
    // Held by a pointer that is never deleted. If the lambda throws, the static stays
    // uninitialized and the next call tries again.
    static PgServer* server = [] {
        OdbcTestConfig::get();
        const char* state = std::getenv("OLV_PG_STATE");
        if (!state)
            throw std::runtime_error("OLV_PG_STATE is not set: run the test through ctest, whose fixture "
                                     "starts the PostgreSQL server");
        const auto [folder, port] = readState(state);
        if (port <= 0)
            throw std::runtime_error(std::string("no server is named in ") + state);
        return new PgServer(folder, port, false);
    }();
    return *server;
}

// Parses the script's output in the same form as a state file. Empty or unreadable output leaves
// the port 0 and throws with the script's error text.
std::unique_ptr<PgServer> PgServer::startPrivate()
{
    OdbcTestConfig::get();
    const auto result = olv::testing::runPeer({OLV_PG_SERVER_SCRIPT, "start"});
    std::istringstream in(result.out);
    std::string folder;
    int port = 0;
    in >> folder >> port;
    if (port <= 0)
        throw std::runtime_error("pg-server.sh start printed no port: " + result.err);
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<PgServer>(new PgServer(folder, port, true));
}

PgServer::~PgServer()
{
    if (m_owned)
        olv::testing::runPeerRaw({OLV_PG_SERVER_SCRIPT, "stop", m_folder});
}

// User and password go in unescaped, so a semicolon in either would start a new attribute.
std::string PgServer::connect(const std::string& user, const std::string& password) const
{
    return "Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=" + std::to_string(m_port) +
           ";Database=olvtest;Uid=" + user + ";Pwd=" + password;
}

void PgServer::kill() const
{
    olv::testing::runPeer({OLV_PG_SERVER_SCRIPT, "kill", m_folder});
}

// The port is not read again, so existing connect strings rely on the script keeping it.
void PgServer::restart() const
{
    olv::testing::runPeer({OLV_PG_SERVER_SCRIPT, "restart", m_folder});
}

std::string PgServer::psql(const std::vector<std::string>& arguments) const
{
    // A host that begins with a slash is a socket directory to psql, hence the folder after -h.
    // The -X keeps a user's psqlrc from changing the output.
    std::vector<std::string> argv{"/usr/lib/postgresql/15/bin/psql",
                                  "-h",
                                  m_folder,
                                  "-p",
                                  std::to_string(m_port),
                                  "-U",
                                  "olvtest",
                                  "-d",
                                  "olvtest",
                                  "-X",
                                  "-q"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return olv::testing::runPeer(argv).out;
}

// The hook captures this object, so the destructor has to clear it before m_text goes. It sets
// null instead of an earlier hook, so collectors do not nest.
TraceCollector::TraceCollector()
{
    CodeModule::setTraceHook([this](const String& text) { m_text += text.str(); });
}

TraceCollector::~TraceCollector()
{
    CodeModule::setTraceHook(nullptr);
}

// The process id separates processes and the atomic counter separates calls: "peer" in process
// 4242 gives peer_4242_0, then peer_4242_1.
std::string uniqueName(const std::string& stem)
{
    static std::atomic<int> counter{0};
    return stem + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

namespace {

class SqlitePeer : public Peer {
public:
    SqlitePeer() : m_file(OdbcTestConfig::get().folder() + "/" + uniqueName("peer") + ".sqlite") {}
    std::string connect() const override { return "Driver={SQLite3};Database=" + m_file; }
    std::string dbms() const override { return "SQLite"; }
    std::string schema(const std::string& table) const override
    {
        // The tool is a separate process on the same file, so it sees only what the test has
        // committed.
        return olv::testing::runPeer({"sqlite3", m_file, ".schema " + table}).out;
    }
    std::string query(const std::string& sql) const override
    {
        return olv::testing::runPeer({"sqlite3", m_file, sql}).out;
    }

private:
    std::string m_file;
};

class PostgresPeer : public Peer {
public:
    std::string connect() const override { return PgServer::shared().connect(); }
    std::string dbms() const override { return "PostgreSQL"; }
    std::string schema(const std::string& table) const override
    {
        return PgServer::shared().psql({"-c", "\\d " + table});
    }
    std::string query(const std::string& sql) const override
    {
        // The -A and -t switches drop alignment, headers and footers, leaving bare rows that
        // compare with sqlite3's output.
        return PgServer::shared().psql({"-At", "-c", sql});
    }
};

} // namespace

// Every name but "SQLite" gives the PostgreSQL peer, a misspelled one included.
std::unique_ptr<Peer> makePeer(const std::string& name)
{
    if (name == "SQLite")
        return std::make_unique<SqlitePeer>();
    return std::make_unique<PostgresPeer>();
}

void PeerDatabaseTest::SetUp()
{
    OdbcTestConfig::get();
    m_peer = makePeer(GetParam());
    m_database = make<OdbcDatabase>();
    // A failed fatal assertion in SetUp() makes GoogleTest skip the test body, so tests can use
    // m_database without checking it.
    ASSERT_TRUE(m_database->openEx(String(m_peer->connect()), OdbcDatabase::kNoPrompt));
}

} // namespace olv::database::testing
