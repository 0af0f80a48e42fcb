/*
 * STUB - placeholders for host functions that other parts of the stand-in
 * provide, so that the tree links while they are being written.  Each
 * owner deletes the stubs of their part (and this file with the last):
 *   hatch:   registerHatchCommand (platform/commands_run.h)
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "host/ads.h"
#include "platform/commands_run.h"

// ---- hatch ------------------------------------------------------------------
void platform::registerHatchCommand() {}
