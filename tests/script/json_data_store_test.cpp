// HttpService's JSONEncode and JSONDecode, and the data stores: in memory,
// and through the server web API against a scripted loopback server.
#include <gtest/gtest.h>

#include "net/server_api.h"
#include "tests/script/script_cases.h"
#include "tests/support/loopback_server.h"

namespace {

using zantest::answer;
using zantest::httpText;
using zantest::Lines;
using zantest::LoopbackServer;
using zantest::ScriptCase;

// Every case starts with `http` (HttpService) and `ds` (the store "s").
std::vector<ScriptCase> withServices(std::vector<ScriptCase> cases) {
    for (ScriptCase& c : cases)
        c.source = "local http = game:GetService('HttpService') "
                   "local ds = game:GetService('DataStoreService'):GetDataStore('s')\n" +
                   c.source;
    return cases;
}

// A table with a value at index 1 becomes an array: its named keys are dropped and holes become
// null. Other tables become objects with sorted names, without their non-text keys, so {[2] =
// true} gives {}. Infinity, NaN, functions and instances become null. The depth case nests 33
// tables, 66 brackets in all, and one value inside the innermost is too deep. The same limit stops
// a table that contains itself.
TEST(JsonEncode, TablesArraysObjectsAndOtherValues) {
    zantest::expectCases(withServices({
        {"print(http:JSONEncode({1, 2, 3, x = 1}))", {"[1,2,3]"}},
        {"print(http:JSONEncode({[2] = true}), http:JSONEncode({}))", {"{}\t{}"}},
        {"print(http:JSONEncode({1, nil, 3}))", {"[1,null,3]"}},
        {"print(http:JSONEncode({1, math.huge, 0 / 0}), http:JSONDecode('[1e999]')[1])", {"[1,null,null]\tinf"}},
        {"print(http:JSONEncode({b = 'x', a = {c = false}, [1.5] = 1, [true] = 2}))", {"{\"a\":{\"c\":false},\"b\":\"x\"}"}},
        {"print(http:JSONEncode(print), http:JSONEncode(workspace), http:JSONEncode(Vector3.new()), http:JSONEncode(nil))",
         {"null\tnull\tnull\tnull"}},
        {"print(http:JSONEncode({print, workspace, Vector3.new(), 2}))", {"[null,null,null,2]"}},
        {"print(http:JSONEncode('a\\0b'), http:JSONEncode(0.5), http:JSONEncode(1e20), http:JSONEncode('q\"\\n'))",
         {"\"a\"\t0.5\t1e+20\t\"q\\\"\\n\""}},
        {"local t = {} local cur = t for i = 1, 32 do cur[1] = {} cur = cur[1] end\n"
         "print(#http:JSONEncode(t))\n"
         "cur[1] = true print(http:JSONEncode(t))",
         {"66", "Script error: test:4: table too deep"}},
        {"local t = {} t.self = t print(http:JSONEncode(t))", {"Script error: test:2: table too deep"}},
    }));
}

// A null leaves a hole and later items keep their index, so t[3] is still 3. A number argument is
// read as its text. A zero byte written as an escape survives decoding, hence length 3, although
// encoding cuts text there. Error positions count from zero: in '[1] x' the x is at 4.
TEST(JsonDecode, ValuesHolesAndErrors) {
    zantest::expectCases(withServices({
        {"local t = http:JSONDecode('[1,null,3]') print(t[1], t[2], t[3])", {"1\tnil\t3"}},
        {"local t = http:JSONDecode('{\"a\":{\"b\":[true,\"x\"]},\"n\":null}') print(t.a.b[1], t.a.b[2], t.n)",
         {"true\tx\tnil"}},
        {"print(http:JSONDecode(5), http:JSONDecode('\"s\"'), http:JSONDecode('null'))", {"5\ts\tnil"}},
        {"print(#http:JSONDecode('\"a\\\\u0000b\"'))", {"3"}},
        {"http:JSONDecode('{')", {"Script error: test:2: Can't parse JSON: json: expected key at 1"}},
        {"http:JSONDecode('[1] x')", {"Script error: test:2: Can't parse JSON: json: trailing data at 4"}},
        {"http:JSONDecode({})",
         {"Script error: test:2: invalid argument #2 to 'JSONDecode' (string expected, got table)"}},
    }));
}

// IncrementAsync adds 1 when the delta is missing or nil, and counts a missing or non-number value
// as 0: 1, then 3.5, then 4.5. An UpdateAsync callback that returns nil or raises leaves the
// stored value alone, and it may not yield.
TEST(DataStoreInMemory, ReadWriteIncrementUpdateRemove) {
    // The size limit applies to the JSON text, quotes included: 4194302 characters plus two quotes
    // make exactly 4 MiB, and one more is refused with the old value kept. Store and key stay
    // separate, so 'a' with 'b/c' does not meet 'a/b' with 'c'. NaN is stored as null, so the next
    // increment starts from 0 again.
    zantest::expectCases(withServices({
        {"print(ds:GetAsync('never')) ds:SetAsync('k', nil) print(ds:GetAsync('k'))", {"nil", "nil"}},
        {"ds:SetAsync('k', {a = {1, 2}}) print(ds:GetAsync('k').a[2])", {"2"}},
        {"print(ds:IncrementAsync('n'), ds:IncrementAsync('n', 2.5), ds:IncrementAsync('n', nil))", {"1\t3.5\t4.5"}},
        {"ds:SetAsync('t', 'text') print(ds:IncrementAsync('t', 4), ds:GetAsync('t'))", {"4\t4"}},
        {"ds:SetAsync('k', 1) print(ds:UpdateAsync('k', function(old) return {old + 1} end)[1], ds:GetAsync('k')[1])",
         {"2\t2"}},
        {"ds:SetAsync('k', 1) print(ds:UpdateAsync('k', function(old) return nil end), ds:GetAsync('k'))",
         {"1\t1"}},
        {"ds:SetAsync('k', 1) print(pcall(ds.UpdateAsync, ds, 'k', function() error('no', 0) end)) print(ds:GetAsync('k'))",
         {"false\tno", "1"}},
        {"print(ds:UpdateAsync('new', function(old) return old end))", {"nil"}},
        {"ds:SetAsync('k', 'v') print(ds:RemoveAsync('k'), ds:GetAsync('k'), ds:RemoveAsync('k'))", {"v\tnil\tnil"}},
        {"local dss = game:GetService('DataStoreService')\n"
         "dss:GetDataStore('a'):SetAsync('b/c', 1) print(dss:GetDataStore('a/b'):GetAsync('c'))\n"
         "dss:GetDataStore(5):SetAsync(7, 'n') print(dss:GetDataStore('5'):GetAsync('7'), ds.__name)",
         {"1", "n\ts"}},
        {"ds:SetAsync('k', string.rep('x', 4194302)) print(#ds:GetAsync('k'))\n"
         "ds:SetAsync('k', string.rep('x', 4194303))",
         {"4194302", "Script error: test:3: DataStore value too large"}},
        {"ds:SetAsync('k', 'old') pcall(ds.SetAsync, ds, 'k', string.rep('x', 4194303)) print(ds:GetAsync('k'))",
         {"old"}},
        {"ds:UpdateAsync('k', function() task.wait() end)",
         {"Script error: test:2: attempt to yield across metamethod/C-call boundary"}},
        {"ds.GetAsync('k')", {"Script error: test:2: invalid argument #1 to 'GetAsync' (table expected, got string)"}},
        {"ds:GetAsync({})", {"Script error: test:2: invalid argument #2 to 'GetAsync' (string expected, got table)"}},
        {"ds:UpdateAsync('k', 1)",
         {"Script error: test:2: invalid argument #3 to 'UpdateAsync' (function expected, got number)"}},
        {"game:GetService('DataStoreService'):GetDataStore():GetAsync('k')",
         {"Script error: test:2: DataStore has no name"}},
        // A missing value is nil: it stores null, which reads back as nil.
        {"ds:SetAsync('k', 1) ds:SetAsync('k') print(ds:GetAsync('k'), http:JSONEncode())\n"
         "ds:UpdateAsync('k', function() return 1 end) print(ds:UpdateAsync('k', function() return {} end).x)",
         {"nil\tnull", "nil"}},
        // What the JSON text says null reads back as nil, wherever it is.
        {"ds:SetAsync('k', 0 / 0) print(ds:GetAsync('k'))\n"
         "ds:SetAsync('k', {a = -math.huge, b = 1}) local t = ds:GetAsync('k') print(t.a, t.b)\n"
         "print(ds:IncrementAsync('n', 0 / 0) ~= ds:IncrementAsync('n', 0), ds:GetAsync('n'))",
         {"nil", "nil\t1", "true\t0"}},
    }));
}

// The values belong to the host: a later script of the first host finds them, while a second host
// living at the same time starts empty.
TEST(DataStoreInMemory, StoresAreSharedByTheHostsScriptsOnly) {
    zantest::ScriptRun first;
    first.run("game:GetService('DataStoreService'):GetDataStore('s'):SetAsync('k', 'kept')");
    first.run("print(game:GetService('DataStoreService'):GetDataStore('s'):GetAsync('k'))");
    zantest::ScriptRun second;
    second.run("print(game:GetService('DataStoreService'):GetDataStore('s'):GetAsync('k'))");
    EXPECT_EQ(first.take(), (Lines{"kept"}));
    EXPECT_EQ(second.take(), (Lines{"nil"}));
}

// The request line and body of each request the server received.
Lines requestsOf(const LoopbackServer& server) {
    Lines lines;
    // A GET has no body, so its line ends in the space that joins the two parts. The expected
    // texts below include that space.
    for (const std::string& raw : server.requests())
        lines.push_back(raw.substr(0, raw.find(" HTTP/1.1")) + " " + raw.substr(raw.find("\r\n\r\n") + 4));
    return lines;
}

// Runs the source with a web API on a server that plays the replies.
Lines runWithApi(const std::string& source, std::vector<zantest::Reply> replies, Lines* requests) {
    // The server, the API settings and the run are declared in this order because services.api is
    // a bare pointer. Locals are destroyed in reverse, so the host goes before the settings and
    // the server it uses.
    LoopbackServer server(std::move(replies));
    const zan::ServerApi api{server.url(""), 7, "secret"};
    zan::ScriptServices services;
    services.api = &api;
    zantest::ScriptRun run(services);
    run.run("local ds = game:GetService('DataStoreService'):GetDataStore('s')\n" + source);
    *requests = requestsOf(server);
    return run.take();
}

// Reads and writes treat failure differently: a read that fails gives nil without an error, while
// a write that fails raises one the script can catch.
TEST(DataStoreWebApi, CallsTheServerApi) {
    Lines requests;
    EXPECT_EQ(runWithApi("print(ds:GetAsync('k').a)", {answer(httpText(200, "{\"value\":{\"a\":1}}"))}, &requests),
              (Lines{"1"}));
    EXPECT_EQ(requests, (Lines{"GET /api/v1/server/datastore/get?store=s&key=k "}));

    // The status decides before the body does: the value in a 500 reply is ignored. A reply that
    // is valid JSON but not an object also reads as nil.
    EXPECT_EQ(runWithApi("print(ds:GetAsync('k'))", {answer(httpText(500, "{\"value\":1}"))}, &requests),
              (Lines{"nil"}));
    EXPECT_EQ(runWithApi("print(ds:GetAsync('k'))", {answer(httpText(200, "[1]"))}, &requests), (Lines{"nil"}));

    EXPECT_EQ(runWithApi("ds:SetAsync('k', {1}) print('set')", {answer(httpText(200, "{}"))}, &requests),
              (Lines{"set"}));
    // The body's names come out sorted, so the comparison can be made on the whole text.
    EXPECT_EQ(requests, (Lines{"POST /api/v1/server/datastore/set {\"key\":\"k\",\"store\":\"s\",\"value\":[1]}"}));
    EXPECT_EQ(runWithApi("ds:SetAsync('k', 1)", {answer(httpText(503, ""))}, &requests),
              (Lines{"Script error: test:2: DataStore request failed"}));

    // The increment is a single request that carries the delta, and the new value comes from the
    // reply, not from a read followed by a write on the host's side. A reply whose value is not a
    // number gives 0.
    EXPECT_EQ(runWithApi("print(ds:IncrementAsync('n', 2))", {answer(httpText(200, "{\"value\":7}"))}, &requests),
              (Lines{"7"}));
    EXPECT_EQ(requests, (Lines{"POST /api/v1/server/datastore/increment {\"delta\":2,\"key\":\"n\",\"store\":\"s\"}"}));
    EXPECT_EQ(runWithApi("print(ds:IncrementAsync('n'))", {answer(httpText(200, "{\"value\":\"x\"}"))}, &requests),
              (Lines{"0"}));
    EXPECT_EQ(runWithApi("print(ds:IncrementAsync('n'))", {answer(httpText(500, ""))}, &requests),
              (Lines{"Script error: test:2: DataStore request failed"}));

    // RemoveAsync makes two requests, a read for the value it returns and then the removal, so the
    // server needs two replies in that order.
    EXPECT_EQ(runWithApi("print(ds:RemoveAsync('k'))",
                         {answer(httpText(200, "{\"value\":\"old\"}")), answer(httpText(200, "{}"))}, &requests),
              (Lines{"old"}));
    EXPECT_EQ(requests, (Lines{"GET /api/v1/server/datastore/get?store=s&key=k ",
                               "POST /api/v1/server/datastore/remove {\"key\":\"k\",\"store\":\"s\"}"}));
    // A read without a value does not stop the removal, and the failure of the second request is
    // what raises the error.
    EXPECT_EQ(runWithApi("ds:RemoveAsync('k')", {answer(httpText(200, "{}")), answer(httpText(500, ""))}, &requests),
              (Lines{"Script error: test:2: DataStore request failed"}));
}

// The callback gets nil after a failed read, just as for a key never written, so it cannot tell
// the two apart and its result replaces whatever the server holds.
TEST(DataStoreWebApi, UpdateWritesItsResultEvenWhenTheReadFails) {
    Lines requests;
    EXPECT_EQ(runWithApi("print(ds:UpdateAsync('k', function(old) return tostring(old) end))",
                         {answer(httpText(500, "")), answer(httpText(200, "{}"))}, &requests),
              (Lines{"nil"}));
    // The size is asserted first because the next line indexes the second request. The quoted
    // "nil" in its body is the text the callback made with tostring, not a JSON null.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "POST /api/v1/server/datastore/set {\"key\":\"k\",\"store\":\"s\",\"value\":\"nil\"}");
}

}  // namespace
