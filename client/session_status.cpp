/*
 * Copies the teleport's four values into the options, leaving the rest alone.
 */
#include "client/session_status.h"

void Teleport::applyTo(Options& options) const {
    options.host = host;
    options.port = port;
    options.job = job;
    options.ticket = ticket;
}
