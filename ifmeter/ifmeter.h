// SPDX-License-Identifier: MIT
/* libifmeter: statistics of the machine's network interfaces.
 *
 * The library keeps a list of the interfaces of the caller's network
 * namespace, built by Ifmeter_Initialize: the interface of the IPv4 default
 * route first, then that of the IPv6 default route, then the others by
 * kernel index, loopback last. One selected interface is what every reader
 * reports on; the selection is one state for the whole process, kept across
 * Finalize and Initialize. Call the library from one thread.
 *
 * Nothing here fails: an index outside 0..Ifmeter_Num()-1 (-1 included), a
 * call before Initialize or after Finalize, and an interface that vanished
 * since Initialize (found so by Update) all read as 0, an empty name and an
 * all-zero address, until the next Initialize. */
#ifndef IFMETER_H
#define IFMETER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IFMETER_API __attribute__((visibility("default")))

/* Builds the interface list; call again after Ifmeter_Finalize for a fresh one. */
IFMETER_API void Ifmeter_Initialize(void);
/* Releases the list; the readers give zeros until the next Ifmeter_Initialize. */
IFMETER_API void Ifmeter_Finalize(void);
/* Number of interfaces in the list. */
IFMETER_API int32_t Ifmeter_Num(void);
/* Selects the interface every reader reports on, until the next call. */
IFMETER_API void Ifmeter_SetIndex(int32_t index);
/* Reads the selected interface's octet counters afresh. */
IFMETER_API void Ifmeter_Update(void);
/* The kernel's interface name, NUL-terminated; valid until the next call. */
IFMETER_API const char* Ifmeter_GetName(void);
/* Hardware address: 6 bytes (zeros where the interface has none). */
IFMETER_API const uint8_t* Ifmeter_GetAddress(void);
/* Link speed in bits per second; 0 where unknown (Wi-Fi included: its rate
 * is no fixed speed), saturated at INT32_MAX (2.1 Gbit/s) ... */
IFMETER_API int32_t Ifmeter_GetSpeed(void);
/* ... and the same speed whole, for links past 2.1 Gbit/s (10000 Mbit/s
 * reads 10000000000); 0 where unknown. */
IFMETER_API int64_t Ifmeter_GetSpeed64(void);
/* The transmit bitrate a Wi-Fi link negotiated with its access point, in
 * bits per second (866.7 Mbit/s reads 866700000), asked of the kernel
 * (nl80211) at each call; 0 where the link is no Wi-Fi, is not associated,
 * or the kernel has no Wi-Fi stack. It moves with the radio: a figure to
 * show, no full scale. */
IFMETER_API int64_t Ifmeter_GetWifiBitrate(void);
IFMETER_API int32_t Ifmeter_GetMTU(void);
/* Cumulative octets received and sent as of the last Ifmeter_Update: the
 * low 32 bits of the counters ... */
IFMETER_API int32_t Ifmeter_GetInOctets(void);
IFMETER_API int32_t Ifmeter_GetOutOctets(void);
/* ... and the full 64-bit counters, which do not wrap on fast links. */
IFMETER_API int64_t Ifmeter_GetInOctets64(void);
IFMETER_API int64_t Ifmeter_GetOutOctets64(void);
/* 0 when the last Ifmeter_Update could not read the selected interface's
 * counters (a failure that persisted through one retry) and the readers
 * still report those of an earlier update; 1 otherwise, also when there is
 * no interface to read. Callers use it to tell a failed read from an idle
 * link. */
IFMETER_API int32_t Ifmeter_IsFresh(void);

#ifdef __cplusplus
}
#endif

#endif /* IFMETER_H */
