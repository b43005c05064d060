// A name resolver that never answers, preloaded into a program under test:
// looking up a host whose name ends in ".silent.test" blocks the calling
// thread for good, as a resolver whose server never replies would; every
// other name goes to the system's resolver. When ZAN_SILENT_RESOLVER_LOG
// names a file, each blocked lookup first appends its host name and a line
// break to it, so a test knows the program is waiting.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kSilentSuffix[] = ".silent.test";

static int isSilent(const char* host) {
    if (!host) return 0;
    const size_t length = strlen(host), suffix = sizeof kSilentSuffix - 1;
    return length >= suffix && strcmp(host + length - suffix, kSilentSuffix) == 0;
}

static void logLookup(const char* host) {
    const char* path = getenv("ZAN_SILENT_RESOLVER_LOG");
    if (!path) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, host, strlen(host));
    ignored = write(fd, "\n", 1);
    (void)ignored;
    close(fd);
}

int getaddrinfo(const char* host, const char* service, const struct addrinfo* hints, struct addrinfo** found) {
    if (isSilent(host)) {
        logLookup(host);
        for (;;) pause();
    }
    typedef int (*Lookup)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    const Lookup system = (Lookup)dlsym(RTLD_NEXT, "getaddrinfo");
    return system(host, service, hints, found);
}
