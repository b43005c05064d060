// Every function and method of the scripting API, called with argument
// lists that the input's bytes choose: any number of values of any type,
// missing ones included, from a script in a host set up as the client sets
// its host up, which then ticks. A crash, a sanitizer report, an escaped
// exception or a hang is a finding; so is a script that does not get to its
// end.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/data_model.h"
#include "core/instance.h"
#include "fuzz/binding_calls.h"
#include "fuzz/check.h"
#include "script/host_record.h"
#include "script/script_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each call takes up to eight bytes: a longer input only repeats the kind of work.
    if (size > 512) return 0;
    zan::DataModel model;
    auto player = zan::Instance::create("Player", "Player");
    player->setParent(model.players);
    bool done = false;
    zan::ScriptServices services;
    services.output = [&done](const std::string& line) { done = done || line == "calls done"; };
    services.remote = [](const std::shared_ptr<zan::Instance>&, const std::shared_ptr<zan::Instance>&,
                         const std::vector<zan::Value>&) { return std::string(); };
    services.promptGamePass = [](const std::shared_ptr<zan::Instance>&, int) { return std::string(); };
    services.promptProduct = [](const std::shared_ptr<zan::Instance>&, int) { return std::string(); };
    services.ownsGamePass = [](long long, int) { return false; };
    {
        zan::ScriptHost host(model, services);
        // Time enough for the calls on a busy machine; none of them spins.
        host.impl().budget.timeLimit = std::chrono::seconds(2);
        host.run("calls", zanfuzz::bindingCallsFromBytes(inputText(data, size)), nullptr, nullptr);
        for (int i = 0; i < 4 && !done; ++i) host.tick(0.1);
    }
    check(done, "the calls all return to the script that made them");
    return 0;
}
