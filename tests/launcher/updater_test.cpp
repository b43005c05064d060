// The self-update against an HTTPS server on loopback whose certificate comes
// from a test CA. The program that an update restarts is the argument recorder
// placed as the installed launcher, and the served installer is the recorder too.
#include "launcher/updater.h"
#include "core/crypto.h"
#include "platform/https.h"
#include "tests/launcher/launcher_sandbox.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;
using zantest::Reply;

// The tests with the real launcher depend on these values: the client is expected to get ticket t,
// host h, port 1 and job j, and a dry run prints "h:1".
const std::string kLink = "zandrel-player://play?ticket=t&host=h&port=1&job=j";

// Written without spaces because the updater matches member text exactly, with the launcher object
// before the version. The size stays 1 although the served installer is larger, and the update
// still succeeds, so the digest is what decides.
std::string versionDocument(const std::string& version, const std::string& digest) {
    return "{\"launcher\":{\"size\":1,\"sha256\":\"" + digest + "\"},\"version\":\"" + version + "\"}";
}

// The request paths the server received, in order.
std::vector<std::string> requestedPaths(const LoopbackServer& server) {
    // A request begins "GET /api/v1/version HTTP/1.1", so the path lies between the first two
    // spaces: start is 4, the next space is at 19, and 15 characters are taken.
    std::vector<std::string> paths;
    for (const std::string& request : server.requests()) {
        const std::size_t start = request.find(' ') + 1;
        paths.push_back(request.substr(start, request.find(' ', start) - start));
    }
    return paths;
}

// True once the installer was asked for, whatever the answer was and whether or not its digest
// matched. Since update() also returns false after a failed download, this is how the tests tell a
// refusal before the download from one after it.
bool downloadedInstaller(const LoopbackServer& server) {
    const std::vector<std::string> paths = requestedPaths(server);
    return std::find(paths.begin(), paths.end(), "/api/v1/update/launcher") != paths.end();
}

// The CA and the server identity are shared by a suite, while every test gets a fresh sandbox with
// its own launcher, temporary folder and attempt file. The suites derived from this class inherit
// the set-up and run it once for themselves.
class UpdaterTest : public testing::Test {
protected:
    // The updater runs inside the test process, so the CA has to be trusted here before the first
    // request is made.
    static void SetUpTestSuite() {
        ca = std::make_unique<zantest::TestCa>("Zandrel Test CA");
        platform::addTrustedCaFile(ca->certificateFile());
        identity = ca->issue({"localhost"}, {"127.0.0.1"});
    }
    static void TearDownTestSuite() { ca.reset(); }

    // With the recorder in the launcher's place, a restart leaves a record that awaitRecordOf can
    // read. The sandbox member is already built when this body runs.
    UpdaterTest() { copyExecutable(ZAN_ARGV_RECORDER, sandbox.launcherPath()); }

    // A server that publishes `document` and then serves the installer.
    std::unique_ptr<LoopbackServer> serve(const std::string& document) {
        // Replies are handed out in the order of the requests, so the document has to come first.
        // The server gets a pointer to the identity, which is static and outlives it.
        return std::make_unique<LoopbackServer>(
            std::vector<Reply>{answer(httpText(200, document)), answer(httpText(200, installer))}, &identity);
    }

    // Runs the update in this process as if it were the installed launcher. It returns true when
    // the update was started, and false when nothing was installed, for whatever reason.
    bool update(const LoopbackServer& server, const std::vector<std::string>& args = {kLink}) {
        return zanupdate::runForLauncher(sandbox.launcherPath(), server.url(""), "Launcher", args);
    }

    // The installers written so far (each in its own folder under TMPDIR).
    std::vector<std::string> installerFiles() const {
        // The folder order is unspecified, so callers check that there is exactly one file before
        // they use files[0].
        std::vector<std::string> files;
        for (const auto& folder : fs::directory_iterator(sandbox.tempFolder()))
            if (fs::exists(folder.path() / "Zandrel-Launcher-Update"))
                files.push_back((folder.path() / "Zandrel-Launcher-Update").string());
        return files;
    }

    // Has to run before update(), which reads the file. The folder is made first because a fresh
    // sandbox may not have it yet; a line is the version, a space and the time in seconds, such as
    // "0.3.0 1700000000".
    void recordAttempt(const std::string& line) {
        fs::create_directories(sandbox.root() + "/appdata/Zandrel");
        writeFile(zanupdate::attemptFile("Launcher"), line);
    }

    // Empty until SetUpTestSuite runs, so nothing may use it while static objects are being built.
    static inline std::unique_ptr<zantest::TestCa> ca;
    static inline zantest::TlsIdentity identity;
    LauncherSandbox sandbox;
    // The recorder's own bytes, so that the downloaded file can really be started and leaves a
    // record.
    const std::string installer = readFile(ZAN_ARGV_RECORDER);
    // Computed from installer, which must therefore stay declared above it: members are
    // initialised in the order of declaration.
    const std::string digest = zan::sha256Hex(installer);
    // A well-formed digest of other bytes. It passes the reading of the document and fails only
    // when compared with the download, so a test can provoke a download without starting a
    // program.
    const std::string wrongDigest = zan::sha256Hex("something else");
};

// Follows a whole update: version request, download, installer started, launcher started again
// with the same arguments.
TEST_F(UpdaterTest, NewerVersionIsInstalledAndTheLauncherRestartedWithAllArguments) {
    const auto server = serve(versionDocument("0.3.0", digest));
    ASSERT_TRUE(update(*server, {kLink, "--dry"}));

    EXPECT_THAT(requestedPaths(*server), ElementsAre("/api/v1/version", "/api/v1/update/launcher"));
    // The line breaks on both sides make this match the complete header line and not a part of a
    // longer one.
    EXPECT_THAT(server->requests()[0], testing::HasSubstr("\r\nUser-Agent: ZandrelUpdater/1.0\r\n"));
    const std::vector<std::string> files = installerFiles();
    ASSERT_EQ(files.size(), 1u);
    // The installer and the launcher run as separate processes that may still be busy when
    // update() returns, so their records are waited for.
    const auto ran = awaitRecordOf(files[0]);
    ASSERT_TRUE(ran) << "the installer did not run";
    // The first entry of a record is not an argument. Here it is the folder the installer was
    // saved in, and the lack of a second entry shows that it was started without arguments.
    EXPECT_THAT(*ran, ElementsAre(fs::path(files[0]).parent_path().string()));
    const auto restarted = awaitRecordOf(sandbox.launcherPath());
    ASSERT_TRUE(restarted) << "the launcher was not started again";
    // Skips the first entry, so that just the arguments are compared, in order.
    EXPECT_THAT(std::vector<std::string>(restarted->begin() + 1, restarted->end()), ElementsAre(kLink, "--dry"));

    struct stat file {}, folder {};
    ASSERT_EQ(stat(files[0].c_str(), &file), 0);
    ASSERT_EQ(stat(fs::path(files[0]).parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits. 0700 lets the owner read, write and run the file, which
    // starting it requires, and gives group and others nothing.
    EXPECT_EQ(file.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(readFile(files[0]), installer);
}

TEST_F(UpdaterTest, WithoutArgumentsTheLauncherIsRestartedWithout) {
    const auto server = serve(versionDocument("1.0.0", digest));
    ASSERT_TRUE(update(*server, {}));
    const auto restarted = awaitRecordOf(sandbox.launcherPath());
    ASSERT_TRUE(restarted);
    // The one entry is the one that precedes the arguments; a second would mean that an empty
    // argument had been passed on.
    EXPECT_EQ(restarted->size(), 1u);
}

// A failed update counts as an attempt too. Otherwise each start of the launcher would download
// the same bad installer again.
TEST_F(UpdaterTest, DigestMismatchInstallsNothingAndBlocksTheVersion) {
    const auto server = serve(versionDocument("0.3.0", wrongDigest));
    EXPECT_FALSE(update(*server));
    EXPECT_TRUE(downloadedInstaller(*server));
    EXPECT_TRUE(installerFiles().empty());
    // The space after the version is part of the check, so "0.3.0-rc1" would not pass.
    EXPECT_THAT(readFile(zanupdate::attemptFile("Launcher")), testing::StartsWith("0.3.0 "));

    // This server offers the right digest for the same version, so the recorded attempt alone can
    // be what stops the second run after the version request.
    const auto again = serve(versionDocument("0.3.0", digest));
    EXPECT_FALSE(update(*again));
    EXPECT_THAT(requestedPaths(*again), ElementsAre("/api/v1/version"));
    EXPECT_FALSE(recordOf(sandbox.launcherPath()));
}

TEST_F(UpdaterTest, RefusedDownloadsStartNothing) {
    // Both refusals carry the complete, correct installer. Its digest would match, so the updater
    // has to refuse because of the 404 status or because the announced length was not reached.
    const Reply cutShort =
        answer("HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\nConnection: close\r\n\r\n" + installer);
    for (const Reply& refusal : {answer(httpText(404, installer)), cutShort}) {
        LoopbackServer server({answer(httpText(200, versionDocument("0.3.0", digest))), refusal}, &identity);
        // Without this the attempt recorded in the first round would block 0.3.0 in the second,
        // and the cut-short download would not be tried at all. In the first round there is no
        // file, which remove accepts.
        fs::remove(zanupdate::attemptFile("Launcher"));
        EXPECT_FALSE(update(server));
        EXPECT_TRUE(downloadedInstaller(server));
    }
    EXPECT_TRUE(installerFiles().empty());
}

// Each call changes one condition of an update that would otherwise go ahead, since the server
// offers a newer version with the right digest.
TEST_F(UpdaterTest, ChecksThatMustFailBeforeAnyRequest) {
    const auto server = serve(versionDocument("0.3.0", digest));
    const std::string site = server->url("");
    const std::string path = sandbox.launcherPath();

    EXPECT_FALSE(zanupdate::runForLauncher(path, "http" + site.substr(5), "Launcher", {kLink}));
    EXPECT_FALSE(zanupdate::runForLauncher(path, "", "Launcher", {kLink}));
    // One argument holding a double quote is enough to refuse the update, even though the link
    // beside it is fine.
    EXPECT_FALSE(zanupdate::runForLauncher(path, site, "Launcher", {kLink, "--dry\""}));
    EXPECT_FALSE(zanupdate::runForLauncher(sandbox.root() + "/apps/zanlauncher", site, "Launcher", {kLink}));
    EXPECT_FALSE(zanupdate::runForLauncher("", site, "Launcher", {kLink}));
    // The value "0" switches updates off as well: it is the presence of the variable that counts.
    // It is removed again before run(), which would otherwise fail for this reason and not for the
    // program's path.
    setenv("ZANDREL_NO_UPDATE", "0", 1);
    EXPECT_FALSE(zanupdate::runForLauncher(path, site, "Launcher", {kLink}));
    // The running test program is no installed launcher either.
    unsetenv("ZANDREL_NO_UPDATE");
    EXPECT_FALSE(zanupdate::run(site, "Launcher", {kLink}));

    // Counts connections and not requests, so even a connection opened and dropped would be
    // noticed.
    EXPECT_EQ(server->connections(), 0u);
}

struct VersionCase {
    const char* version;
    bool newer;
};

// GoogleTest calls this when it describes a parameter; without it the raw bytes of the struct
// would be printed. The quotes make the leading space of " 0.3.0" visible.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << '"' << c.version << '"';
}

class RemoteVersion : public UpdaterTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(RemoteVersion, OnlyANewerVersionIsDownloaded) {
    // The wrong digest makes update() return false for newer versions too, so nothing is started
    // and the download request alone tells the cases apart.
    const auto server = serve(versionDocument(GetParam().version, wrongDigest));
    EXPECT_FALSE(update(*server));
    EXPECT_EQ(downloadedInstaller(*server), GetParam().newer);
}

// Parts are compared as numbers: 0.2.10 is newer than 0.2.7 although it sorts before it as text. A
// fourth part is ignored, and a number too large for an int still counts as newer. The table is
// tied to the updater's current version: once that passes 0.2.10 or 0.3, those rows have to move
// up.
INSTANTIATE_TEST_SUITE_P(Versions, RemoteVersion,
                         testing::Values(VersionCase{"0.2.7", false}, VersionCase{"0.2.6", false},
                                         VersionCase{"0.1.99", false}, VersionCase{"0.2.10", true},
                                         VersionCase{"0.3", true}, VersionCase{"1", true},
                                         VersionCase{"0.3.0-rc1", true}, VersionCase{" 0.3.0", true},
                                         VersionCase{"0.2.7.9", false}, VersionCase{"v1.0.0", false},
                                         VersionCase{"-1.9.9", false}, VersionCase{"0.2.99999999999999", true},
                                         VersionCase{"0.x.9", false}));

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct DocumentCase {
    const char* name;
    std::string document;
    bool downloads;
};

void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionDocument : public UpdaterTest, public testing::WithParamInterface<DocumentCase> {};

TEST_P(VersionDocument, IsReadByExactMemberText) {
    const auto server = serve(GetParam().document);
    EXPECT_FALSE(update(*server));
    // The attempt is recorded exactly when the download is requested: a document that cannot be
    // used leaves no file, so a corrected one is acted on at the next start.
    EXPECT_EQ(downloadedInstaller(*server), GetParam().downloads);
    EXPECT_EQ(fs::exists(zanupdate::attemptFile("Launcher")), GetParam().downloads);
}

// 64 hexadecimal digits that are not the digest of the installer, so even an accepted document
// ends in a mismatch. The cases cut it to 63 digits or extend it to 65 to miss the required
// length.
const std::string kDigest64 = std::string(63, 'a') + "b";

// The spaced documents are valid JSON and are still refused, because the member text must match to
// the letter. The last case is a usable document followed by 65537 spaces: a body over the limit
// fails as a whole and is not cut and read.
INSTANTIATE_TEST_SUITE_P(
    Documents, VersionDocument,
    testing::Values(
        DocumentCase{"Compact", versionDocument("0.3.0", kDigest64), true},
        DocumentCase{"UpperCaseDigest", versionDocument("0.3.0", "ABCDEF" + kDigest64.substr(6)), true},
        DocumentCase{"ShortDigest", versionDocument("0.3.0", kDigest64.substr(1)), false},
        DocumentCase{"LongDigest", versionDocument("0.3.0", kDigest64 + "c"), false},
        DocumentCase{"SpaceAfterVersionColon", "{\"launcher\":{\"sha256\":\"" + kDigest64 + "\"},\"version\": \"0.3.0\"}",
                     false},
        DocumentCase{"SpaceBeforeLauncherObject", "{\"launcher\": {\"sha256\":\"" + kDigest64 + "\"},\"version\":\"0.3.0\"}",
                     false},
        DocumentCase{"NoLauncherObject", "{\"player\":{\"sha256\":\"" + kDigest64 + "\"},\"version\":\"0.3.0\"}", false},
        // The digest is the first "sha256" at or after the launcher object.
        DocumentCase{"DigestBeforeLauncherIgnored",
                     "{\"sha256\":\"" + kDigest64 + "\",\"launcher\":{},\"version\":\"0.3.0\"}", false},
        DocumentCase{"EmptyVersion", versionDocument("", kDigest64), false},
        DocumentCase{"NotJson", "<html>version 0.3.0</html>", false},
        DocumentCase{"LargerThanTheLimit", versionDocument("0.3.0", kDigest64) + std::string(65537, ' '), false}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

// secondsAgo is subtracted from the current time, so a negative value puts the attempt in the
// future.
struct AttemptCase {
    const char* name;
    const char* version;
    long long secondsAgo;
    bool downloads;
};

void PrintTo(const AttemptCase& c, std::ostream* os) {
    *os << c.name;
}

class AttemptWindow : public UpdaterTest, public testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptWindow, OneAttemptPerVersionInSixHours) {
    const AttemptCase& c = GetParam();
    // The time is worked out when the test runs, not when the table is built, so tests that ran
    // earlier do not age the attempt.
    recordAttempt(std::string(c.version) + " " + std::to_string(std::time(nullptr) - c.secondsAgo) + "\n");
    const auto server = serve(versionDocument("0.3.0", wrongDigest));
    EXPECT_FALSE(update(*server));
    EXPECT_EQ(downloadedInstaller(*server), c.downloads);
}

// Six hours are 21600 seconds, and at exactly that age the version may be tried again. 21590
// leaves the test ten seconds to run before the window closes. An attempt in the future does not
// block, so a clock set back cannot stop updates, and "0.3" does not count as 0.3.0.
INSTANTIATE_TEST_SUITE_P(Attempts, AttemptWindow,
                         testing::Values(AttemptCase{"JustNow", "0.3.0", 0, false},
                                         AttemptCase{"AlmostSixHoursAgo", "0.3.0", 21590, false},
                                         AttemptCase{"SixHoursAgo", "0.3.0", 21600, true},
                                         AttemptCase{"InTheFuture", "0.3.0", -3600, true},
                                         AttemptCase{"OtherVersion", "0.2.9", 10, true},
                                         AttemptCase{"VersionPrefix", "0.3", 10, true}),
                         [](const testing::TestParamInfo<AttemptCase>& info) { return info.param.name; });

// The contents are an empty file, a version without a time, a time that is no number, and one of
// 23 digits, too large for 64 bits.
TEST_F(UpdaterTest, MalformedAttemptFileDoesNotBlock) {
    for (const char* content : {"", "0.3.0\n", "0.3.0 soon\n", "0.3.0 99999999999999999999999\n"}) {
        // Has to be repeated in each round, because the update before it left a valid attempt for
        // 0.3.0. The server is new each time too, since its first reply has to be the document
        // again.
        recordAttempt(content);
        const auto server = serve(versionDocument("0.3.0", wrongDigest));
        EXPECT_FALSE(update(*server));
        EXPECT_TRUE(downloadedInstaller(*server)) << content;
    }
}

TEST_F(UpdaterTest, MarkAttemptCreatesTheFolderAndRecordsVersionAndTime) {
    // The component name is put in lower case, so "LAUNCHER" and "Launcher" share one attempt
    // file.
    EXPECT_EQ(zanupdate::attemptFile("LAUNCHER"), sandbox.root() + "/appdata/Zandrel/update-launcher.txt");
    const long long before = std::time(nullptr);
    zanupdate::markAttempt("Launcher", "1.2.3");
    std::string version;
    long long time = 0;
    // If the file is missing or unreadable, version stays empty and time stays 0, and the checks
    // below fail. The time is held between two clock readings because a second may pass during the
    // test.
    std::istringstream(readFile(zanupdate::attemptFile("Launcher"))) >> version >> time;
    EXPECT_EQ(version, "1.2.3");
    EXPECT_GE(time, before);
    EXPECT_LE(time, std::time(nullptr));
}

// Removes the variables one after another to walk down the order of preference: LOCALAPPDATA, then
// XDG_DATA_HOME, then .local/share under HOME, and an empty path when none is set.
TEST_F(UpdaterTest, AttemptFileFollowsTheDataFolder) {
    unsetenv("LOCALAPPDATA");
    EXPECT_EQ(zanupdate::attemptFile("Launcher"), sandbox.root() + "/data/Zandrel/update-launcher.txt");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(zanupdate::attemptFile("Launcher"), sandbox.root() + "/home/.local/share/Zandrel/update-launcher.txt");
    unsetenv("HOME");
    EXPECT_EQ(zanupdate::attemptFile("Launcher"), "");
    zanupdate::markAttempt("Launcher", "1.2.3");  // nowhere to write: nothing happens
}

// The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. The third reply would
// fit, so its status 500 is what fails it, and the last call finds no server listening.
TEST_F(UpdaterTest, FetchKeepsTheBodyUpToTheLimit) {
    LoopbackServer server({answer(httpText(200, "0123456789")), answer(httpText(200, "0123456789")),
                           answer(httpText(500, "0123456789"))},
                          &identity);
    std::vector<char> body;
    EXPECT_TRUE(zanupdate::fetch(server.url("/a"), body, 10));
    EXPECT_EQ(std::string(body.begin(), body.end()), "0123456789");
    std::vector<char> cut;
    EXPECT_FALSE(zanupdate::fetch(server.url("/b"), cut, 9));
    std::vector<char> failed;
    EXPECT_FALSE(zanupdate::fetch(server.url("/c"), failed, 10));
    EXPECT_FALSE(zanupdate::fetch("https://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort()) + "/", failed, 10));
}

TEST(UpdaterDigest, IsLowerCaseHexSha256) {
    // The standard's example for "abc", then the digest of no bytes at all: empty input is hashed
    // like any other.
    EXPECT_EQ(zanupdate::sha256({'a', 'b', 'c'}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(zanupdate::sha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

struct FieldCase {
    const char* text;
    const char* name;
    std::uint64_t offset;
    const char* value;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.text << " @" << c.offset;
}

class Field : public testing::TestWithParam<FieldCase> {};

TEST_P(Field, FindsTheExactMember) {
    EXPECT_EQ(zanupdate::field(GetParam().text, GetParam().name, GetParam().offset), GetParam().value);
}

// The value ends at the next quote, even an escaped one, so x\"y gives x\. With offset 2 the
// search starts past the quote that opens the first "a" at index 1, and finds the second. An
// offset past the end, an unclosed value and a missing member all give an empty string, the same
// as an empty value.
INSTANTIATE_TEST_SUITE_P(Members, Field,
                         testing::Values(FieldCase{R"({"version":"1.2"})", "version", 0, "1.2"},
                                         FieldCase{R"({"version": "1.2"})", "version", 0, ""},
                                         FieldCase{R"({"a":"1","a":"2"})", "a", 0, "1"},
                                         FieldCase{R"({"a":"1","a":"2"})", "a", 2, "2"},
                                         FieldCase{R"({"a":"1"})", "a", 100, ""},
                                         FieldCase{R"({"a":"x\"y"})", "a", 0, "x\\"},
                                         FieldCase{R"({"a":"")", "a", 0, ""},
                                         FieldCase{R"({"a":"open)", "a", 0, ""},
                                         FieldCase{R"({"a":")", "a", 0, ""},
                                         FieldCase{R"({"ba":"1"})", "a", 0, ""}));

// The launcher program itself, built with the test CA trusted (the only
// difference from zanlauncher), installed with a stand-in client and a
// "site.txt" that names the loopback server.
class LauncherSelfUpdate : public UpdaterTest {
protected:
    // The base constructor has already put the recorder at the launcher's path; installing the
    // real program afterwards replaces it. The variable is inherited by the launcher and by the
    // one it restarts, and both need the CA to reach the server.
    LauncherSelfUpdate() {
        sandbox.installLauncher(ZAN_TEST_CA_LAUNCHER);
        sandbox.installClient();
        setenv("ZAN_TEST_CA_FILE", ca->certificateFile().c_str(), 1);
    }

    void setSite(const LoopbackServer& server) {
        // The closing slash, space and line break are there on purpose: the tests still expect the
        // path "/api/v1/version", so the launcher has to tidy the address it reads.
        writeFile(sandbox.installFolder() + "site.txt", server.url("/") + " \r\n");
    }
};

TEST_F(LauncherSelfUpdate, UpdatesThenHandlesTheLinkInTheRestartedLauncher) {
    const std::string document = versionDocument("0.3.0", digest);
    // Three replies for two runs: document and installer for the first, the document again for the
    // restarted one. The served installer replaces nothing, so the restarted launcher is as old as
    // before, and the recorded attempt is what keeps it from updating forever.
    LoopbackServer server({answer(httpText(200, document)), answer(httpText(200, installer)),
                           answer(httpText(200, document))},
                          &identity);
    setSite(server);
    // Returns when the first run ends; the restarted launcher and the client go on by themselves,
    // so the client's record is waited for.
    const ProgramResult result = runProgram(sandbox.launcherPath(), {kLink});
    EXPECT_EQ(result.exitCode, 0);

    const auto client = awaitRecordOf(sandbox.installFolder() + "zanplayer");
    ASSERT_TRUE(client) << "the restarted launcher did not start the client";
    EXPECT_THAT(std::vector<std::string>(client->begin() + 1, client->end()),
                ElementsAre("--ticket", "t", "--host", "h", "--port", "1", "--job", "j", "--api"));
    ASSERT_EQ(installerFiles().size(), 1u);
    EXPECT_TRUE(recordOf(installerFiles()[0])) << "the installer did not run";
    // The restarted launcher may log before the first run's exit is seen, so
    // the log is judged once both have run: the two lines are the restarted
    // launcher's alone, the first run ended before it read the link.
    EXPECT_TRUE(eventually([&] { return sandbox.logLines().size() == 2; }));
    EXPECT_THAT(sandbox.logLines(), ElementsAre("launch: zandrel-player://play", "started zanplayer"));
    // The restarted launcher checked again and found the version already tried.
    EXPECT_THAT(requestedPaths(server), ElementsAre("/api/v1/version", "/api/v1/update/launcher", "/api/v1/version"));
}

TEST_F(LauncherSelfUpdate, EveryRunButRegistrationChecksFirst) {
    // The offered version is not newer, so each run goes on to its own work after the check. One
    // reply is enough for both runs that ask.
    LoopbackServer server({answer(httpText(200, versionDocument("0.2.7", digest)))}, &identity);
    setSite(server);
    EXPECT_EQ(runProgram(sandbox.launcherPath(), {"--register"}).exitCode, 0);
    EXPECT_EQ(server.connections(), 0u);

    const ProgramResult dry = runProgram(sandbox.launcherPath(), {kLink, "--dry"});
    EXPECT_EQ(dry.out, "Valid launch request for h:1\n");
    const ProgramResult bad = runProgram(sandbox.launcherPath(), {"not a link", "--dry"});
    EXPECT_EQ(bad.exitCode, 1);
    // One request each for the dry run and for the bad link, so the check comes before the link is
    // judged.
    EXPECT_THAT(requestedPaths(server), ElementsAre("/api/v1/version", "/api/v1/version"));
}

}  // namespace
