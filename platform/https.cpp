/*
 * Carries one request through libcurl and turns its outcome into an HttpsResult. httpsRequest
 * checks the request, parses the URL, builds the header list and sets up an easy handle, which
 * performStoppable then drives. While it runs, libcurl calls receiveBody and watchProgress, which
 * share one Transfer with the code that started them: they collect the body and set flags saying
 * why they aborted. Those flags are read before libcurl's own result code. The CA bundle is state
 * that outlives a request, so addTrustedCaFile has to fill it beforehand.
 */
#include "platform/https.h"

#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// PEM text handed to libcurl in place of its CA file when tests have added CAs:
// the system bundle followed by the added certificates. Empty otherwise.
std::string& caBundle() {
    static std::string bundle;
    return bundle;
}

void initLibcurlOnce() {
    // A function-local static is initialised once even when several threads arrive together, so
    // callers may call this before each use of libcurl.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)init;  // a failed start shows up as a failed curl_easy_init
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A CR or LF in one of these strings would end its line early and let the rest pass as a further
// header. The body is not checked, since it follows the headers with its length given and may hold
// such bytes.
bool isSafeToSend(const HttpsRequest& request) {
    if (hasLineBreak(request.method) || hasLineBreak(request.url) || hasLineBreak(request.userAgent)) return false;
    for (const auto& [name, value] : request.headers)
        if (hasLineBreak(name) || hasLineBreak(value)) return false;
    return true;
}

// State shared with libcurl's callbacks during one transfer.
struct Transfer {
    CURL* curl = nullptr;
    std::size_t maxBytes = 0;
    std::string body;
    // Set by receiveBody, because libcurl reports its abort only as a general write error.
    bool tooLarge = false;
    bool reserved = false;
    // Idle watchdog for the send and receive time-outs; it starts once the
    // connection is up (resolving and connecting have libcurl's own limit).
    long sendTimeoutMs = 0, receiveTimeoutMs = 0;
    bool connected = false;
    bool timedOut = false;
    std::stop_token stop;
    // Set by watchProgress or by performStoppable, whichever sees the stop request first.
    bool stopped = false;
    // Byte counters as of lastActivity; the idle time is measured from the moment they last
    // changed.
    curl_off_t lastDown = 0, lastUp = 0;
    Clock::time_point lastActivity;
};

std::size_t receiveBody(char* data, std::size_t, std::size_t size, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // The body never grows past maxBytes, so the subtraction cannot wrap, whereas adding the sizes
    // could. With a limit of 100 and 90 bytes held, a piece of 10 fits and one of 11 aborts.
    if (size > t.maxBytes - t.body.size()) {
        t.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (!t.reserved) {
        // Take the announced length at once so a large body is not copied by
        // repeated growth; a length past the limit never gets this far.
        t.reserved = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            static_cast<std::size_t>(length) <= t.maxBytes)
            t.body.reserve(static_cast<std::size_t>(length));
    }
    t.body.append(data, size);
    return size;
}

int watchProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.stop.stop_requested()) {
        t.stopped = true;
        return 1;  // aborts the transfer
    }
    const auto now = Clock::now();
    if (!t.connected) {
        curl_off_t connectTime = 0;
        curl_easy_getinfo(t.curl, CURLINFO_CONNECT_TIME_T, &connectTime);
        // Without a connect time or any byte moved, the connection is still being made and the
        // idle clock stays off. The first call after that falls through to the end, which sets the
        // starting counters and time.
        if (connectTime <= 0 && downNow == 0 && upNow == 0) return 0;
        t.connected = true;
    } else if (downNow == t.lastDown && upNow == t.lastUp) {
        // While part of the upload is outstanding the send limit applies, afterwards the receive
        // limit. With 300 of 1000 bytes sent it is sendTimeoutMs; at 1000 of 1000, or with no
        // upload, it is receiveTimeoutMs.
        const long limitMs = upNow < upTotal ? t.sendTimeoutMs : t.receiveTimeoutMs;
        if (limitMs > 0 && now - t.lastActivity > std::chrono::milliseconds(limitMs)) {
            t.timedOut = true;
            return 1;  // aborts the transfer
        }
        return 0;
    }
    t.lastDown = downNow;
    t.lastUp = upNow;
    t.lastActivity = now;
    return 0;
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// On failure curl_slist_append leaves the old list as it was, and the Slist still owns it.
bool append(Slist& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    // For a list that is not empty, the returned head is the same pointer. Resetting without
    // releasing first would free the list that was just extended.
    list.release();
    list.reset(grown);
    return true;
}

// The header lines as libcurl takes them: "Name;" sends an empty value, and
// "Name:" stops libcurl from adding a default of its own.
bool buildHeaders(const HttpsRequest& request, bool sendsBody, Slist& list) {
    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        // libcurl folds ASCII letters only, the same in every locale.
        if (curl_strequal(name.c_str(), "Content-Type")) hasContentType = true;
        if (!append(list, value.empty() ? name + ";" : name + ": " + value)) return false;
    }
    // Keeps libcurl from announcing a larger body with "Expect: 100-continue" and then waiting for
    // the server's go-ahead.
    if (!append(list, "Expect:")) return false;
    // libcurl would otherwise label the body as form data, which the caller never said it was.
    if (sendsBody && !hasContentType && !append(list, "Content-Type:")) return false;
    return true;
}

// curl_easy_perform, but looking at the stop request every 50 ms: the easy
// interface would wait up to a second between looks.
CURLcode performStoppable(CURL* curl, Transfer& transfer) {
    // Destroyed on return, while the easy handle stays with the caller, who still asks it for the
    // response code.
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode code = CURLE_OK;
    // Starts at 1 so that the first curl_multi_perform takes place; that call then keeps the
    // count.
    int running = 1;
    while (running > 0) {
        if (transfer.stop.stop_requested()) {
            transfer.stopped = true;
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK ||
            (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr) != CURLM_OK)) {
            code = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    int queued = 0;
    // The transfer's own result arrives only as a message, and it must be copied before the handle
    // is removed, which may invalidate the message. An abort by a callback also ends up here.
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) code = message->data.result;
    curl_multi_remove_handle(multi.get(), curl);
    return code;
}

HttpsResult failure(std::string error) {
    HttpsResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

void addTrustedCaFile(const std::string& path) {
    auto readFile = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string& bundle = caBundle();
    // The first call seeds the bundle with libcurl's default CA file, because the blob later takes
    // that file's place. The newline added below leaves the bundle non-empty, so later calls only
    // append.
    if (bundle.empty()) {
        initLibcurlOnce();
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        char* systemFile = nullptr;
        if (curl && curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &systemFile) == CURLE_OK && systemFile)
            bundle = readFile(systemFile);
        bundle += '\n';
    }
    bundle += readFile(path);
    // Separates the certificates: a file without a final newline would otherwise run its END line
    // into the next BEGIN line.
    bundle += '\n';
}

HttpsResult httpsRequest(const HttpsRequest& request) {
    if (!isSafeToSend(request)) return failure("bad request");

    initLibcurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return failure("winhttp open failed");

    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    char* scheme = nullptr;
    // With no flags given, a URL without a scheme is refused rather than guessed at.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return failure("https connect failed");
    // Both comparisons must come before curl_free, as they look into the string that it releases.
    const bool plain = std::string_view(scheme) == "http";
    const bool secure = std::string_view(scheme) == "https";
    curl_free(scheme);
    if (!secure && !(plain && request.allowPlainHttp)) return failure("https connect failed");

    const bool sendsBody = !request.body.empty() || request.method != "GET";
    Slist headers;
    if (!buildHeaders(request, sendsBody, headers)) return failure("winhttp open failed");

    Transfer transfer;
    transfer.curl = curl.get();
    transfer.maxBytes = request.maxResponseBytes;
    transfer.sendTimeoutMs = request.sendTimeoutMs;
    transfer.receiveTimeoutMs = request.receiveTimeoutMs;
    transfer.stop = request.stop;

    CURL* c = curl.get();
    // libcurl keeps the pointer to the parsed URL, so it must live until the transfer has ended.
    // The same holds for the header list and the body below.
    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A transfer given up while its host name is being looked up does not
    // wait for the resolver's thread, which ends by itself.
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Not copied: libcurl reads the certificates straight from the bundle, which must therefore
    // stay unchanged during the transfer.
    curl_blob extraCas{caBundle().data(), caBundle().size(), CURL_BLOB_NOCOPY};
    if (!caBundle().empty()) curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &extraCas);
    if (!request.userAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (sendsBody) {
        // The explicit size lets the body contain zero bytes, and lets an empty body go out as one
        // of length 0.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        // Setting the post fields has made this a POST; another method, such as PUT, only replaces
        // the word in the request line.
        if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // With 5000 for resolving and 10000 for connecting the shared limit is 15000 ms. A sum of 0
    // selects libcurl's default.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.resolveTimeoutMs + request.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    // Refuses a body whose announced length is too large before it is read; receiveBody catches
    // one that came without a length. Here 0 means no limit to libcurl, but receiveBody then still
    // refuses any byte.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxResponseBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, watchProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls watchProgress only when progress reporting is switched on.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = performStoppable(c, transfer);
    // The flags go first, since the code alone would show a stop or an oversized body as a plain
    // callback or write error.
    if (transfer.stopped) return failure("stopped");
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return failure("response too large");
    if (code != CURLE_OK) {
        // The watchdog's abort arrives as "aborted by callback" and is reported as 28, like
        // libcurl's own time-outs.
        const int reported = transfer.timedOut ? CURLE_OPERATION_TIMEDOUT : code;
        return failure("https request failed, error " + std::to_string(reported));
    }
    HttpsResult result;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status) != CURLE_OK) result.status = 0;
    result.body = std::move(transfer.body);
    return result;
}

}  // namespace platform
