/*
 * Holds a switch that makes checkThreadStart throw the error of a thread that cannot start, so
 * callers' failure handling can be exercised.
 */
#include "client/disk/download_tasks.h"

#include <system_error>

namespace downloads {

namespace {

bool startsFail = false;

}  // namespace

void checkThreadStart() {
    if (startsFail)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread for a download");
}

void failThreadStarts(bool fail) { startsFail = fail; }

}  // namespace downloads
