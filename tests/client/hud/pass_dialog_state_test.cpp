// The purchase dialog's states, texts and decisions as offers, the player's
// answers and results change them; the held-back result, its token and the
// limits that always give the player's input back. No pictures here: those
// need a display (pass_dialog_draw_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "client/hud/pass_dialog.h"

namespace {

using zan::Json;
using Clock = PassDialog::Clock;

// The dialog's state is 0 closed, 1 showing an offer, 2 processing a purchase and 3 showing a
// result. Results and time limits act differently in each, so the tests first bring the dialog
// into the state they need.
class PassDialogState : public testing::Test {
protected:
    // The members must start with a comma, as they follow "t". None of the offers here asks for an
    // image, so the API address is passed along but no download starts.
    void offer(const std::string& members) { dialog.offer(Json::parse(R"({"t":"pass_offer")" + members + "}"), "http://api"); }
    void buy() { dialog.decide(true, send); }
    // The processing minimum as if it had passed, or as if it lasted an hour:
    // the tests never depend on how fast they run.
    void minimumPassed() { dialog.deadline = Clock::now() - std::chrono::milliseconds(1); }
    // To be called after buy(), as is minimumPassed(): deciding to buy sets the deadline anew and
    // would overwrite a value set earlier.
    void minimumRunning() { dialog.deadline = Clock::now() + std::chrono::hours(1); }

    PassDialog dialog;
    std::vector<std::string> sent;
    PassDialog::Send send = [this](const Json& message) { sent.push_back(message.dump()); };
};

TEST_F(PassDialogState, StartsClosedAndEmpty) {
    EXPECT_EQ(dialog.state, 0);
    // A null pending means that no result is being held back.
    EXPECT_TRUE(dialog.pending.isNull());
    EXPECT_EQ(dialog.picture.id(), 0u);
    EXPECT_FALSE(dialog.pictureDownload.valid());
    EXPECT_TRUE(dialog.title.empty());
}

// Wrongly typed members never stop an offer from opening; they only change its texts and whether
// it can be bought.
TEST_F(PassDialogState, OfferTexts) {
    struct Case {
        std::string members;
        std::string price, info;
        bool affordable;
    };
    // A simulated offer replaces both texts whatever the price, yet affordable is still stored as
    // sent. Without enough money the remaining amount is not shown. Only a JSON true counts as
    // affordable, so "yes" is false. The large number is 2^53 + 1, which a double cannot hold, so
    // it is shown as 2^53, ending in 992.
    const std::vector<Case> cases = {
        {R"(,"name":"Sword","price":25,"affordable":true,"remaining":75)", "Price: 25 Zancoin",
         "You'll have 75 Zancoin left.", true},
        {R"(,"name":"Sword","price":25.9,"affordable":false,"remaining":-3)", "Price: 25 Zancoin",
         "You don't have enough Zancoin.", false},
        {R"(,"name":"Sword","simulated":true,"price":25,"affordable":false)", "Studio test purchase",
         "No Zancoin will be charged.", false},
        {R"(,"name":"Sword","simulated":true,"affordable":true)", "Studio test purchase",
         "No Zancoin will be charged.", true},
        // Truncation toward zero; numbers beyond 64 bits, and no numbers, show 0.
        {R"(,"name":"Sword","price":-7.8,"affordable":true,"remaining":9007199254740993)", "Price: -7 Zancoin",
         "You'll have 9007199254740992 Zancoin left.", true},
        {R"(,"name":"Sword","price":1e300,"affordable":true,"remaining":-1e19)", "Price: 0 Zancoin",
         "You'll have 0 Zancoin left.", true},
        {R"(,"name":"Sword","price":"12","affordable":"yes","remaining":true)", "Price: 0 Zancoin",
         "You don't have enough Zancoin.", false},
    };
    for (const Case& c : cases) {
        // A new dialog per case, so no text can be left over from the case before.
        PassDialog fresh;
        fresh.offer(Json::parse(R"({"t":"pass_offer")" + c.members + "}"), "");
        EXPECT_EQ(fresh.state, 1) << c.members;
        EXPECT_EQ(fresh.title, "Would you like to buy Sword?") << c.members;
        EXPECT_EQ(fresh.priceText, c.price) << c.members;
        EXPECT_EQ(fresh.infoText, c.info) << c.members;
        EXPECT_EQ(fresh.affordable, c.affordable) << c.members;
    }
}

// A name that is not a string counts as empty, which leaves the gap before the question mark. The
// kind is still read, so one bad member does not discard the others.
TEST_F(PassDialogState, AMalformedOfferStillOpensWithDefaults) {
    dialog.offer(Json::parse(R"({"t":"pass_offer","name":5,"kind":"product"})"), "");
    EXPECT_EQ(dialog.state, 1);
    EXPECT_TRUE(dialog.isProduct);
    EXPECT_EQ(dialog.title, "Would you like to buy ?");
    EXPECT_EQ(dialog.priceText, "Price: 0 Zancoin");
    EXPECT_FALSE(dialog.affordable);
    EXPECT_EQ(dialog.token, 0);
}

TEST_F(PassDialogState, TheTokenIsRangeCheckedAndEchoed) {
    // The token has to fit an int: 2147483647 is the largest that passes and one more gives 0, not
    // a wrapped value. Fractions are cut towards zero, so -4.5 becomes -4.
    const std::vector<std::pair<std::string, int>> tokens = {
        {"17", 17}, {"17.9", 17}, {"-4.5", -4}, {"2147483647", 2147483647}, {"2147483648", 0},
        {"-2147483649", 0}, {"1e300", 0}, {"\"3\"", 0}, {"null", 0}};
    for (const auto& [text, expected] : tokens) {
        // The same dialog takes all the offers, so a 0 also shows that the previous token is not
        // kept: 2147483648 comes right after an offer that stored 2147483647.
        offer(R"(,"token":)" + text + R"(,"affordable":true)");
        EXPECT_EQ(dialog.token, expected) << text;
    }
    offer(R"(,"token":42,"affordable":true)");
    buy();
    // This offer arrives while the first purchase is processing and does not say it is affordable;
    // declining needs neither a closed dialog nor enough money.
    offer(R"(,"token":43)");
    dialog.decide(false, send);
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"buy":true,"t":"pass_decision","token":42})",
                                               R"({"buy":false,"t":"pass_decision","token":43})"}));
}

TEST_F(PassDialogState, BuyingWaitsAndCancellingCloses) {
    offer(R"(,"token":1,"affordable":true)");
    // Clock readings before and after the purchase enclose the moment it was made, so the deadline
    // can be checked without knowing that moment exactly.
    const Clock::time_point before = Clock::now();
    buy();
    EXPECT_EQ(dialog.state, 2);
    EXPECT_GE(dialog.deadline, before + PassDialog::kProcessingMinimum);
    EXPECT_LE(dialog.deadline, Clock::now() + PassDialog::kProcessingMinimum);
    EXPECT_GE(dialog.waitLimit, before + PassDialog::kResultWaitLimit);

    // A new offer takes over even from a processing dialog, which is why cancelling is possible
    // again.
    offer(R"(,"token":2)");
    dialog.decide(false, send);
    EXPECT_EQ(dialog.state, 0);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PassDialogState, ResultTexts) {
    struct Case {
        std::string kind, result;
        std::string title, info;
    };
    // Stands in for the error whenever the result has none or it is not a string, as with
    // "error":7.
    const std::string retry = "Couldn't complete the purchase. Try again.";
    // A simulated purchase has the same texts for both kinds. An owned item shows no detail even
    // when an error is sent, and a result without a status is treated like a failed one.
    const std::vector<Case> cases = {
        {"pass", R"("status":"purchased","balance":120.7)", "Gamepass purchased!", "You now have 120 Zancoin."},
        {"product", R"("status":"purchased","balance":5)", "Purchase complete!", "You now have 5 Zancoin."},
        {"product", R"("status":"purchased","balance":1e30)", "Purchase complete!", "You now have 0 Zancoin."},
        {"product", R"("status":"purchased","simulated":true,"balance":5)", "Test purchase complete!",
         "No Zancoin were charged."},
        {"pass", R"("status":"purchased","simulated":true)", "Test purchase complete!", "No Zancoin were charged."},
        {"pass", R"("status":"owned","error":"already")", "You already own this gamepass", ""},
        {"pass", R"("status":"offsale","error":"Sold out")", "Not on sale", "Sold out"},
        {"pass", R"("status":"offsale","error":7)", "Not on sale", retry},
        {"pass", R"("status":"failed","error":"Server busy")", "Purchase unavailable", "Server busy"},
        {"pass", R"("balance":3)", "Purchase unavailable", retry},
    };
    for (const Case& c : cases) {
        PassDialog fresh;
        // The kind is given by the offer only; the result does not repeat it, so the dialog has to
        // remember it to choose between "Gamepass purchased!" and "Purchase complete!".
        fresh.offer(Json::parse(R"({"t":"pass_offer","name":"Sword","price":10,"kind":")" + c.kind + R"("})"), "");
        // The offer was never bought, so no processing minimum applies and the result shows
        // immediately.
        fresh.result(Json::parse(R"({"t":"pass_result",)" + c.result + "}"));
        EXPECT_EQ(fresh.state, 3) << c.result;
        EXPECT_EQ(fresh.title, c.title) << c.result;
        EXPECT_EQ(fresh.infoText, c.info) << c.result;
        EXPECT_EQ(fresh.priceText, "Price: 10 Zancoin") << "kept: " << c.result;
    }
}

// Holding back applies only in state 2. With nothing processing, the dialog goes straight from 0
// to 3.
TEST_F(PassDialogState, AResultOpensAClosedDialogAtOnce) {
    dialog.result(Json::parse(R"({"t":"pass_result","status":"owned"})"));
    EXPECT_EQ(dialog.state, 3);
    EXPECT_EQ(dialog.title, "You already own this gamepass");
}

TEST_F(PassDialogState, CancelledClosesOnlyADialogThatWaits) {
    const Json cancelled = Json::parse(R"({"t":"pass_result","status":"cancelled"})");
    dialog.result(cancelled);
    EXPECT_EQ(dialog.state, 0);
    offer(R"(,"name":"Sword","affordable":true)");
    // An offer the player has not answered yet is left alone, with its title unchanged.
    dialog.result(cancelled);
    EXPECT_EQ(dialog.state, 1);
    EXPECT_EQ(dialog.title, "Would you like to buy Sword?");
    buy();
    // Unlike other results, a cancellation is not held back: the dialog closes even though the
    // minimum has only just begun.
    dialog.result(cancelled);
    EXPECT_EQ(dialog.state, 0) << "the player's input is given back";
    dialog.result(Json::parse(R"({"t":"pass_result","status":"owned"})"));
    // A result already on screen stays until the player closes it.
    dialog.result(cancelled);
    EXPECT_EQ(dialog.state, 3);

    // A cancellation after a held-back result is the server's last word.
    offer(R"(,"affordable":true)");
    buy();
    minimumRunning();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased"})"));
    // The cancellation must also drop the held-back purchase. Otherwise the pump below, with the
    // minimum over, would open the dialog again with it.
    dialog.result(cancelled);
    minimumPassed();
    dialog.pump();
    EXPECT_EQ(dialog.state, 0);
}

// There is one place for a held-back result, so the latest wins. While it is kept, the title and
// state remain those of the processing offer.
TEST_F(PassDialogState, AQuickResultIsHeldBackUntilTheMinimumHasPassed) {
    offer(R"(,"name":"Sword","affordable":true)");
    buy();
    minimumRunning();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"failed","error":"first"})"));
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased","balance":9})"));  // replaces it
    EXPECT_EQ(dialog.state, 2);
    EXPECT_EQ(dialog.title, "Would you like to buy Sword?");
    // A pump before the deadline must leave the result where it is.
    dialog.pump();
    EXPECT_EQ(dialog.state, 2) << "still processing";

    minimumPassed();
    dialog.pump();
    EXPECT_EQ(dialog.state, 3);
    EXPECT_EQ(dialog.title, "Gamepass purchased!");
    EXPECT_EQ(dialog.infoText, "You now have 9 Zancoin.");
    // Cleared once shown, so a later pump cannot show it a second time.
    EXPECT_TRUE(dialog.pending.isNull());
}

// The counterpart of holding back: with the deadline behind it, result() shows the text itself,
// needs no pump and leaves pending null.
TEST_F(PassDialogState, ALateResultIsShownAtOnce) {
    offer(R"(,"affordable":true)");
    buy();
    minimumPassed();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased"})"));
    EXPECT_EQ(dialog.state, 3);
    EXPECT_TRUE(dialog.pending.isNull());
}

TEST_F(PassDialogState, TheProcessingMinimumLastsAtLeast350Milliseconds) {
    offer(R"(,"affordable":true)");
    // Taken before buy(), so the measured span can only be longer than the dialog's own and the
    // comparison holds on a slow machine. This test lets the real deadline run out instead of
    // moving it.
    const Clock::time_point pressed = Clock::now();
    buy();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased"})"));
    // However the machine is loaded, no result is shown before the minimum.
    while (dialog.state == 2) dialog.pump();
    EXPECT_GE(Clock::now() - pressed, PassDialog::kProcessingMinimum);
    // Rules out that the loop ended because the dialog closed without showing the result.
    EXPECT_EQ(dialog.state, 3);
}

TEST_F(PassDialogState, AHeldBackResultNeverAnswersANewerOffer) {
    offer(R"(,"token":1,"name":"Sword","affordable":true)");
    buy();
    minimumRunning();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased"})"));
    // A new offer has to discard the held-back result. If it stayed, the pump below would put
    // "Gamepass purchased!" over the Shield offer, although that was for the Sword.
    offer(R"(,"token":2,"name":"Shield","affordable":true)");
    minimumPassed();
    dialog.pump();
    EXPECT_EQ(dialog.state, 1) << "the new offer stays";
    EXPECT_EQ(dialog.title, "Would you like to buy Shield?");

    // Its own decision waits for its own result.
    buy();
    // With the minimum over and the dialog processing again, a leftover result would appear now.
    // Staying in state 2 shows that there is none.
    minimumPassed();
    dialog.pump();
    EXPECT_EQ(dialog.state, 2);
    // Shown without a pump, since the deadline has already been moved into the past.
    dialog.result(Json::parse(R"({"t":"pass_result","status":"owned"})"));
    EXPECT_EQ(dialog.title, "You already own this gamepass");
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"buy":true,"t":"pass_decision","token":1})",
                                               R"({"buy":true,"t":"pass_decision","token":2})"}));
}

TEST_F(PassDialogState, AResultHeldBackBeforeEscapeNeverCoversANewerOne) {
    offer(R"(,"affordable":true)");
    buy();
    minimumRunning();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased","balance":9})"));
    dialog.escape(send);
    EXPECT_EQ(dialog.state, 0);
    // The deadline is still an hour away, but the dialog is closed, so this result shows at once.
    // It must also clear the older one, or the next pump would replace "You already own this
    // gamepass" with the earlier purchase.
    dialog.result(Json::parse(R"({"t":"pass_result","status":"owned"})"));
    EXPECT_EQ(dialog.state, 3);
    EXPECT_TRUE(dialog.pending.isNull());
    minimumPassed();
    dialog.pump();
    EXPECT_EQ(dialog.title, "You already own this gamepass");
}

// Escape closes the dialog but keeps the held-back result, unlike a cancellation from the server.
// The purchase may have gone through, so the player is still told once the minimum is over.
TEST_F(PassDialogState, AResultHeldBackBeforeEscapeStillComesWhenNothingNewerDid) {
    offer(R"(,"affordable":true)");
    buy();
    minimumRunning();
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased","balance":9})"));
    dialog.escape(send);
    minimumPassed();
    dialog.pump();
    EXPECT_EQ(dialog.state, 3);
    EXPECT_EQ(dialog.title, "Gamepass purchased!");
}

// The limit keeps a lost answer from holding the player's input forever. It is moved into the past
// here rather than waited for.
TEST_F(PassDialogState, NoResultWithinTheWaitLimitClosesTheDialog) {
    offer(R"(,"affordable":true)");
    buy();
    dialog.pump();
    EXPECT_EQ(dialog.state, 2);
    dialog.waitLimit = Clock::now() - std::chrono::milliseconds(1);
    dialog.pump();
    EXPECT_EQ(dialog.state, 0);
    // A result that still comes shows as any result on a closed dialog.
    dialog.result(Json::parse(R"({"t":"pass_result","status":"purchased","balance":1})"));
    EXPECT_EQ(dialog.state, 3);
    // The limit counts only while processing; an expired one must not close a result the player is
    // reading.
    dialog.waitLimit = Clock::now() - std::chrono::milliseconds(1);
    dialog.pump();
    EXPECT_EQ(dialog.state, 3) << "a shown result waits for the player";
}

TEST_F(PassDialogState, EscapeCancelsAnOfferAndClosesEveryOtherOpenDialog) {
    offer(R"(,"token":5,"affordable":false)");
    // On an open offer Escape is the same as Cancel: it sends a refusal with the offer's token,
    // even for an offer that is not affordable.
    dialog.escape(send);
    EXPECT_EQ(dialog.state, 0);
    EXPECT_EQ(sent, std::vector<std::string>{R"({"buy":false,"t":"pass_decision","token":5})"});

    offer(R"(,"token":6,"affordable":true)");
    buy();
    // The decision to buy has already been sent, so Escape only closes the dialog and sends no
    // second answer for token 6.
    dialog.escape(send);
    EXPECT_EQ(dialog.state, 0) << "a dialog waiting for its result";

    dialog.result(Json::parse(R"({"t":"pass_result","status":"owned"})"));
    dialog.escape(send);
    EXPECT_EQ(dialog.state, 0);
    // Escape on a closed dialog changes nothing and sends nothing.
    dialog.escape(send);
    EXPECT_EQ(dialog.state, 0);
    // The two are the refusal of token 5 and the purchase of token 6; the three later presses of
    // Escape added none.
    EXPECT_EQ(sent.size(), 2u) << "only the offers answer the server";
}

TEST_F(PassDialogState, ASecondOfferReplacesTheFirstInPlace) {
    offer(R"(,"token":1,"name":"Sword","price":10,"affordable":true)");
    // This offer leaves out "affordable", so it must become false instead of keeping the first
    // offer's true. Otherwise Buy now would stay active on the strength of an offer that is gone.
    offer(R"(,"token":2,"name":"Shield","simulated":true,"kind":"product")");
    EXPECT_EQ(dialog.state, 1);
    EXPECT_EQ(dialog.token, 2);
    EXPECT_TRUE(dialog.isProduct);
    EXPECT_FALSE(dialog.affordable);
    EXPECT_EQ(dialog.title, "Would you like to buy Shield?");
    EXPECT_EQ(dialog.priceText, "Studio test purchase");
}

}  // namespace
