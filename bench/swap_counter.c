// Preloaded into the client by client_frames.sh: counts buffer swaps and, at
// exit, prints the frame rate over the swaps after the first `SWAP_COUNTER_SKIP`
// seconds (default 2) of the process, leaving start-up out, and the longest
// time between two of them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

static double startTime = -1, firstCounted = -1, lastCounted = -1, longestGap = 0;
static long counted = 0;

static double seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

__attribute__((constructor)) static void begin(void) {
    startTime = seconds();
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*swap)(SDL_Window*) = NULL;
    if (swap == NULL) swap = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    swap(window);
    const char* skip = getenv("SWAP_COUNTER_SKIP");
    const double now = seconds();
    if (now - startTime < (skip ? atof(skip) : 2.0)) return;
    if (firstCounted < 0) {
        firstCounted = now;
    } else {
        ++counted;
        if (now - lastCounted > longestGap) longestGap = now - lastCounted;
    }
    lastCounted = now;
}

__attribute__((destructor)) static void report(void) {
    if (counted > 0 && lastCounted > firstCounted)
        fprintf(stderr, "frames per second: %.1f (%ld frames in %.2f s), longest frame %.2f s\n",
                counted / (lastCounted - firstCounted), counted, lastCounted - firstCounted, longestGap);
}
