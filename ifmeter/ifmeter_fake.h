// SPDX-License-Identifier: MIT
/* The scripted stand-in for libifmeter, built from the same header
 * (build/fake/libifmeter.so.1, and the static ifmeter_fake_static).
 *
 * Two ways to script it:
 *
 * 1. From code, with the control functions below. Interfaces are added to a
 *    scripted list; each keeps the id AddInterface returned for its whole
 *    life (removing one does not renumber the others). Ifmeter_Initialize
 *    copies the scripted interfaces that are not removed, in id order, into
 *    the library's list, so as long as nothing was removed an id is also the
 *    Ifmeter index after the next Ifmeter_Initialize.
 *
 * 2. Without code: when the environment variable IFMETER_FAKE_SCRIPT names a
 *    file, every Ifmeter_Initialize reads the interfaces from that file
 *    instead, and every Ifmeter_Update re-reads it when it changed (so a
 *    test can change rates, or remove an interface, while the program runs:
 *    write a new file and rename it over the old one). One statement a line,
 *    fields separated by blanks, '#' starts a comment:
 *
 *      if NAME MAC SPEED MTU
 *          an interface, listed in file order. MAC is aa:bb:cc:dd:ee:ff or
 *          "-" for none (zeros); SPEED in bits per second (64-bit;
 *          Ifmeter_GetSpeed saturates it at INT32_MAX as the real library).
 *      rate NAME IN_BPS OUT_BPS [IN_START OUT_START]
 *          counters that grow at a constant rate in bytes per second,
 *          from IN_START and OUT_START (default 0), on CLOCK_MONOTONIC from
 *          the process's first Ifmeter_Update. A rate changed by a rewrite
 *          goes on from the counters' value at that moment.
 *      steps NAME IN,OUT IN,OUT ...
 *          counter values, one pair taken by each Ifmeter_Update of that
 *          interface; the last pair holds. Values are 64-bit.
 *
 *    An interface with neither rate nor steps reads 0. An interface whose
 *    "if" line disappears on a rewrite reads as vanished (zeros) until the
 *    next Ifmeter_Initialize, which no longer lists it. A malformed file is
 *    reported on stderr with its line number and leaves the previous script
 *    in force (none at the first read).
 *
 *    IFMETER_FAKE_RECHECK_MS=N makes Ifmeter_Update look at the file at most
 *    every N milliseconds instead of on every call, so that long runs (the
 *    cost benchmark) do not pay a stat per tick.
 *
 * Example:
 *      if eth0 02:00:00:00:00:01 100000000 1500
 *      if lo - 0 65536
 *      rate eth0 125000 12500 4294967000 0
 *      steps lo 0,0 1000,1000 */
#ifndef IFMETER_FAKE_H
#define IFMETER_FAKE_H

#include <stdint.h>

#include "ifmeter/ifmeter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* No interfaces, counters and call record cleared, list as after Finalize
 * (the selection returns to 0). */
IFMETER_API void IfmeterFake_Reset(void);
/* Adds an interface to the scripted list (mac6 may be NULL: zeros); returns
 * its id. It is listed from the next Ifmeter_Initialize on. */
IFMETER_API int32_t IfmeterFake_AddInterface(const char* name, const uint8_t* mac6,
                                             int32_t speedBitsPerSecond, int32_t mtu);
/* Sets the interface's speed, bits per second, past what AddInterface's
 * 32 bits hold; listed from the next Ifmeter_Initialize on. */
IFMETER_API void IfmeterFake_SetSpeed64(int32_t index, int64_t speedBitsPerSecond);
/* Sets the Wi-Fi bitrate the interface reports, bits per second (0: none).
 * Ifmeter_GetWifiBitrate reads it at each call, as the real library asks
 * the kernel then: no Initialize is needed for a change. */
IFMETER_API void IfmeterFake_SetWifiBitrate(int32_t index, int64_t bitsPerSecond);
/* What the next Ifmeter_Update of that interface reads. */
IFMETER_API void IfmeterFake_SetCounters(int32_t index, int64_t inOctets, int64_t outOctets);
/* The interface vanishes: its readers give zeros until the next
 * Ifmeter_Initialize, which no longer lists it. */
IFMETER_API void IfmeterFake_RemoveInterface(int32_t index);
/* The next `count` Ifmeter_Update calls that read this interface fail:
 * they keep the last counters and Ifmeter_IsFresh gives 0. */
IFMETER_API void IfmeterFake_FailUpdates(int32_t index, int32_t count);
/* How often an Ifmeter_* function (full name, e.g. "Ifmeter_Update") was
 * called since Reset or ClearCalls; -1 for a name that is no such function. */
IFMETER_API int32_t IfmeterFake_CallCount(const char* functionName);
/* The calls since Reset or ClearCalls, short names joined by ", ", with the
 * argument of SetIndex: "Initialize, SetIndex(0), Update, GetName". Only the
 * first 100000 calls are kept, then "..." ends the text. Valid until the
 * next call into the library. */
IFMETER_API const char* IfmeterFake_CallLog(void);
/* Clears the call counts and the log only. */
IFMETER_API void IfmeterFake_ClearCalls(void);

#ifdef __cplusplus
}
#endif

#endif /* IFMETER_FAKE_H */
