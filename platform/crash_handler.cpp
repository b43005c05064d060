/*
 * Records a fatal signal in a log file and then lets the default action end the process.
 * Installation copies both paths into fixed buffers and registers the handler; the handler later
 * reads only those buffers, formats one line on its stack without allocating, and appends it.
 */
#include "platform/crash_handler.h"

#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kPathCapacity = 4096;
char g_folder[kPathCapacity];
char g_logPath[kPathCapacity];

// The handler's own stack, so that a stack overflow can still be reported.
alignas(16) char g_handlerStack[64 * 1024];

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool copyPath(const std::string& from, char (&to)[kPathCapacity]) {
    // The size must stay below the capacity to leave room for the terminating NUL; on failure the
    // target is unchanged.
    if (from.size() >= kPathCapacity) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

// Writes value in hexadecimal, at least minDigits digits, and returns the
// position after the last one. Async-signal-safe.
char* appendHex(char* out, std::uintptr_t value, int minDigits) {
    // Two digits per byte hold any value; minDigits must not exceed this size either. Digits are
    // collected lowest first and copied out in reverse.
    char digits[2 * sizeof value];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count < minDigits) digits[count++] = '0';
    while (count > 0) *out++ = digits[--count];
    return out;
}

char* appendText(char* out, const char* text) {
    while (*text != '\0') *out++ = *text++;
    return out;
}

void onCrash(int signal, siginfo_t* info, void*) {
    if (g_logPath[0] != '\0') {
        // With 64-bit addresses the line takes at most 12 + 8 + 6 + 16 + 1 = 43 bytes. Signal 11
        // at address 0 gives "exception 0x0000000b at 0x0".
        char line[64];
        char* end = appendText(line, "exception 0x");
        end = appendHex(end, static_cast<unsigned>(signal), 8);
        end = appendText(end, " at 0x");
        end = appendHex(end, reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 1);
        *end++ = '\n';
        // The result is ignored because the folder usually exists already; open decides whether
        // the line can be written.
        if (g_folder[0] != '\0') mkdir(g_folder, 0700);
        const int file = open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (file >= 0) {
            const ssize_t ignored = write(file, line, static_cast<std::size_t>(end - line));
            (void)ignored;
            close(file);
        }
    }
    // The signal is blocked while this runs; once the handler returns, the
    // default action takes it.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

void installCrashHandler(const std::string& folder, const std::string& logPath) {
    // A path that does not fit, the folder's included, turns logging off, while the handlers are
    // still installed.
    if (!copyPath(folder, g_folder) || !copyPath(logPath, g_logPath)) g_logPath[0] = '\0';

    stack_t stack{};
    stack.ss_sp = g_handlerStack;
    stack.ss_size = sizeof g_handlerStack;
    // Registers the stack for the calling thread only; SA_ONSTACK below makes the handler use it.
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

}  // namespace platform
