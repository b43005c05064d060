#pragma once
// Runs Luau scripts against a fresh host over a small object tree and
// compares the lines they print (errors included) with the expected ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data_model.h"
#include "script/host_record.h"
#include "script/script_host.h"

namespace zantest {

using Lines = std::vector<std::string>;

// One script and what it prints. Each dt in ticks is one tick after the
// first run; the line "~tick" marks in the output where each tick began.
struct ScriptCase {
    std::string source;
    Lines lines;
    std::vector<double> ticks = {};
};

// A host whose output hook records lines, on a model whose Workspace holds a
// Part "Block" and whose ReplicatedStorage holds a Folder "Shared"; its
// frame's script time is a thread's whole budget.
class ScriptRun {
public:
    explicit ScriptRun(zan::ScriptServices services = {}) {
        auto block = zan::Instance::create("Part", "Block");
        block->setParent(model.workspace);
        auto shared = zan::Instance::create("Folder", "Shared");
        shared->setParent(model.service("ReplicatedStorage"));
        services.output = [this](const std::string& line) { lines.push_back(line); };
        host = std::make_unique<zan::ScriptHost>(model, std::move(services));
        // A frame as long as a thread's budget: on a busy machine a test's
        // heavy script would otherwise go on only at a tick the test never
        // makes. Tests of the frame's bound lower both.
        host->impl().budget.frameLimit = zan::kScriptTimeLimit;
    }

    // Runs the source as the chunk "test".
    bool run(const std::string& source, std::string* error = nullptr) {
        return host->run("test", source, error, nullptr);
    }

    void tick(double dt) {
        lines.push_back("~tick");
        host->tick(dt);
    }

    Lines take() { return std::exchange(lines, {}); }

    zan::DataModel model;
    Lines lines;
    std::unique_ptr<zan::ScriptHost> host;
};

// How many of the lines contain the text.
inline int countLines(const Lines& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) count += line.find(text) != std::string::npos;
    return count;
}

inline void expectCases(const std::vector<ScriptCase>& cases, const zan::ScriptServices& services = {}) {
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.source);
        ScriptRun run(services);
        run.run(c.source);
        for (double dt : c.ticks) run.tick(dt);
        EXPECT_EQ(run.take(), c.lines);
    }
}

}  // namespace zantest
