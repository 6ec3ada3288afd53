/* yab: the game's socket layer, a plain C interface for TCP client
 * connections. A connection is made with a bounded timeout and then runs
 * non-blocking with TCP_NODELAY. Callers hold int32 handles; the library owns
 * the sockets behind them, and every call is harmless on an invalid or closed
 * handle. No call throws or raises SIGPIPE. Call it from one thread only. */
#ifndef YAB_YAB_H
#define YAB_YAB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Readies the library; 0 on success, -1 when the platform's socket layer
 * cannot start. */
int32_t YAB_initialize(void);

/* Closes every connection still open. */
void YAB_quit(void);

/* Resolves the host (a name or a dotted address) and connects within
 * YAB_CONNECT_TIMEOUT_MS. Returns a handle (> 0), or -1 when the connection
 * cannot be made; the reason is left in YAB_lastError(). */
int32_t YAB_createTCPClient(const char* host, uint16_t port);

/* Sends every byte, in order. Waits only while the system's send buffer is
 * full, at most YAB_SEND_TIMEOUT_MS; a connection that stays blocked that long
 * is broken. Returns the count sent, or -1 on an invalid handle or a broken
 * connection (then nothing more goes out on it). */
int64_t YAB_send(int32_t handle, const void* data, uint64_t length);

/* Returns at once: the count of bytes placed in the buffer, 0 when nothing
 * waits, or -1 when the peer closed, the connection broke or the handle is
 * invalid. */
int64_t YAB_receive(int32_t handle, void* buffer, uint64_t length);

/* Closes the connection and releases the handle. */
void YAB_close(int32_t handle);

/* The reason the last failing call gave, for messages; never null. */
const char* YAB_lastError(void);

enum { YAB_CONNECT_TIMEOUT_MS = 5000, YAB_SEND_TIMEOUT_MS = 5000 };

#ifdef __cplusplus
}
#endif

#endif
