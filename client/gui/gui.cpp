/*
 * Runs the client's side of a game's GUI. load builds a data model from one message, places the
 * GUI trees, the shared objects and a character in it, and starts the scripts last. Later messages
 * change those same trees, each update being applied against the JSON kept from the one before.
 * Scripts reach the server through the callbacks made in scriptServices, which check the send
 * queue's room first; remote events and purchase results travel the other way. updateTree, remote
 * and health do nothing until load has made their objects.
 */
#include "client/gui/gui.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/json_int.h"
#include "net/net.h"
#include "net/replicate.h"

namespace guiclient {

namespace {

// Remote events a script fires may wait to be sent up to this many bytes in
// all; a script that fires faster than the connection carries them gets an
// error instead of piling up memory.
constexpr std::size_t kMaxQueuedRemoteBytes = std::size_t{16} << 20;
// The most of them: small messages cost the connection far more than their
// text.
constexpr std::size_t kMaxQueuedRemoteMessages = 10000;

// Pass ids from the server: truncated towards zero, 0 for anything that is
// no number or does not fit an int.
int messageInt(const zan::Json& value) {
    return zan::jsonInteger<int>(value, 0);
}

}  // namespace

void Gui::load(const zan::Json& message, const std::string& ownName) {
    // A second load is ignored, so running scripts keep the objects they hold.
    if (playerGui) return;
    const zan::Json& uid = message.at("uid");
    userId = zan::jsonInteger<std::int64_t>(uid, 0);
    for (const zan::Json& pass : message.at("passes").array()) ownedPasses.insert(messageInt(pass));

    dataModel = std::make_unique<zan::DataModel>();
    player = zan::Instance::create("Player", ownName);
    player->set("UserId", uid.num(0));
    player->setParent(dataModel->players);
    dataModel->players->set("LocalPlayer", zan::InstRef(player));

    // One count for every tree of the message.
    std::size_t nodesLeft = zan::maxTreeNodesPerMessage;
    const zan::Json& tree = message.at("tree");
    playerGui = zan::treeFromJson(tree, nodesLeft);
    // playerGui must not stay null: it is the parent that updates and scripts work on, and it
    // marks the Gui as loaded.
    if (!playerGui) playerGui = zan::Instance::create("PlayerGui", "");
    playerGui->setParent(player);
    // Kept as the base that the next updateTree is compared with.
    lastTree = tree;
    updateSurfaces(message, nodesLeft);
    if (const auto replicatedStorage = dataModel->service("ReplicatedStorage")) {
        for (const zan::Json& node : message.at("shared").array())
            if (auto shared = zan::treeFromJson(node, nodesLeft)) shared->setParent(replicatedStorage);
    }

    character = zan::Instance::create("Model", ownName);
    character->setParent(dataModel->workspace);
    humanoid = zan::Instance::create("Humanoid", "");
    humanoid->setParent(character);
    player->set("Character", zan::InstRef(character));
    userInputService = zan::Instance::create("UserInputService", "");
    userInputService->setParent(dataModel->root);

    // Comes after everything above, so that a script started here finds LocalPlayer, its character
    // and the shared objects in place.
    scriptHost = std::make_unique<zan::ScriptHost>(*dataModel, scriptServices());
    scriptHost->runScriptsIn(playerGui, "LocalScript");
}

// The callbacks hold this object's address, so it must stay where it is for as long as the script
// host can call them. An empty string returned from one means that there is no error to report.
zan::ScriptServices Gui::scriptServices() {
    zan::ScriptServices services;
    services.output = [](const std::string& line) {
        std::printf("[client script] %s\n", line.c_str());
        // Shows the line at once, also when the output goes to a pipe or a file and would be held
        // in a buffer.
        std::fflush(stdout);
    };
    services.remote = [this](const std::shared_ptr<zan::Instance>& event, const std::shared_ptr<zan::Instance>&,
                             const std::vector<zan::Value>& args) -> std::string {
        const auto replicatedStorage = dataModel ? dataModel->service("ReplicatedStorage") : nullptr;
        // The message names the event by its path under ReplicatedStorage, so an event elsewhere
        // is dropped without an error.
        if (!send || !event || !replicatedStorage || !event->isDescendantOf(replicatedStorage)) return {};
        zan::Json::Array values;
        for (const zan::Value& arg : args) values.push_back(zan::valueToJson(arg));
        const zan::Json message(zan::Json::Object{
            {"t", "remote"}, {"name", zan::pathUnder(replicatedStorage, event)}, {"args", std::move(values)}});
        // The connection drops a larger message without a word.
        const std::optional<std::string> text = message.dumpWithin(zan::kMaxMessageBytes);
        if (!text) return "remote event message too large";
        if (!roomToSend(text->size())) return "too many remote event messages waiting to be sent";
        // The second argument is false for an UnreliableRemoteEvent and true for other classes, as
        // it is for purchase prompts.
        send(*text, event->className() != "UnreliableRemoteEvent");
        return {};
    };
    services.promptGamePass = [this](const std::shared_ptr<zan::Instance>& who, int passId) -> std::string {
        return sendPrompt(who, zan::Json(zan::Json::Object{{"t", "pass_request"}, {"pass_id", passId}}));
    };
    services.promptProduct = [this](const std::shared_ptr<zan::Instance>& who, int productId) -> std::string {
        return sendPrompt(
            who, zan::Json(zan::Json::Object{{"t", "pass_request"}, {"kind", "product"}, {"pass_id", productId}}));
    };
    // Knows the passes of the local player alone; for another user the answer is false whatever
    // that user owns.
    services.ownsGamePass = [this](long long user, int passId) {
        return user == userId && ownedPasses.count(passId) > 0;
    };
    return services;
}

bool Gui::roomToSend(std::size_t bytes) const {
    // A limit applies only when its counter is set. With 16,777,000 bytes waiting, a message of
    // 216 bytes just reaches the 16 MiB limit and passes, while one of 217 is refused.
    if (queuedBytes && queuedBytes() + bytes > kMaxQueuedRemoteBytes) return false;
    return !queuedMessages || queuedMessages() < kMaxQueuedRemoteMessages;
}

std::string Gui::sendPrompt(const std::shared_ptr<zan::Instance>& who, const zan::Json& message) {
    // A script can prompt the local player only; a prompt for someone else is dropped without an
    // error.
    if (!send || !who || who != player) return {};
    const std::string text = message.dump();
    if (!roomToSend(text.size())) return "too many purchase prompts waiting to be sent";
    send(text, true);
    return {};
}

// Starts a full node allowance for a message of its own, where load passes on what its GUI tree
// has left over.
void Gui::updateSurfaces(const zan::Json& message) {
    std::size_t nodesLeft = zan::maxTreeNodesPerMessage;
    updateSurfaces(message, nodesLeft);
}

void Gui::updateSurfaces(const zan::Json& message, std::size_t& nodesLeft) {
    const zan::Json& surfaces = message.at("surfaces");
    if (!surfaces.isObject()) return;  // not an object
    // The first surfaces build the tree and later ones are applied to it. When building gives no
    // tree, the next message builds again from the start.
    if (surfaceRoot) zan::applyTreeUpdate(surfaceRoot, lastSurfaces, surfaces, nodesLeft);
    else surfaceRoot = zan::treeFromJson(surfaces, nodesLeft);
    // Stored only after the update, which needs the previous JSON as its base.
    lastSurfaces = surfaces;
}

void Gui::updateTree(const zan::Json& message) {
    if (!playerGui) return;
    const zan::Json& tree = message.at("tree");
    zan::applyTreeUpdate(playerGui, lastTree, tree);
    lastTree = tree;
    // An update may bring in LocalScripts that were not in the tree before.
    if (scriptHost) scriptHost->runScriptsIn(playerGui, "LocalScript");
}

void Gui::remote(const zan::Json& message) {
    if (!dataModel) return;
    const auto target = zan::findByPath(dataModel->service("ReplicatedStorage"), message.at("name").str());
    // A path that leads nowhere, or to something that is not a remote event, is ignored.
    if (!target || !zan::Instance::classIsA(target->className(), "BaseRemoteEvent")) return;
    std::vector<zan::Value> args;
    for (const zan::Json& arg : message.at("args").array()) args.push_back(zan::jsonToValue(arg));
    target->OnClientEvent.fire(args);
}

void Gui::passResult(const zan::Json& message) {
    const int id = messageInt(message.at("pass_id"));
    const bool purchased = message.at("status").str() == "purchased";
    // A product is reported to the waiting script but never added to ownedPasses.
    if (message.at("kind").str() == "product") {
        if (scriptHost) scriptHost->finishProduct(userId, id, purchased);
        return;
    }
    // Ownership follows "owns" and not "status", so a pass is recorded even when the status is
    // something other than "purchased".
    if (message.at("owns").boolean(false)) {
        ownedPasses.insert(id);
        for (const zan::Json& pass : message.at("pass_ids").array()) ownedPasses.insert(messageInt(pass));
    }
    // Comes after the passes are recorded, so a script that asks about ownership on hearing the
    // result gets the new answer.
    if (scriptHost) scriptHost->finishGamePass(player, id, purchased);
}

void Gui::health(double value, double max) {
    if (!humanoid) return;
    // The maximum goes first, so that whatever reads it once Health is set finds the two in step.
    humanoid->set("MaxHealth", max);
    humanoid->set("Health", value);
}

}  // namespace guiclient
