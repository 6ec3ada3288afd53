/* yab: the game's socket layer, a plain C interface for TCP client
 * connections. A connection is made with a bounded timeout and then runs
 * non-blocking with TCP_NODELAY: no later call waits. What the system does
 * not take of a send is kept in a bounded queue per connection and goes out
 * in later calls, in order. Callers hold int32 handles; the library owns the
 * sockets behind them, and every call is harmless on an invalid or closed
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
 * cannot be made; the reason is left in YAB_lastError(). A connection to a
 * loopback address (the game's own machine) gets a system receive buffer of
 * YAB_LOOPBACK_RECEIVE_BUFFER bytes: the game reads its connection once a
 * frame, at most 64 KiB, and where no link lies between, a larger buffer only
 * makes what arrives wait behind older bytes. Any other connection keeps the
 * system's own, which grows to cover the link's round trip. */
int32_t YAB_createTCPClient(const char* host, uint16_t port);

/* Takes every byte and returns at once: first what is queued goes out as far
 * as the system takes it, then these bytes; the rest joins the queue. Returns
 * the count taken, or -1 on an invalid handle or a broken connection. A queue
 * that would grow past YAB_SEND_QUEUE_LIMIT bytes (a peer that stopped
 * reading) breaks the connection: it is shut down and nothing more goes out
 * on it, so the peer never reads a cut message. */
int64_t YAB_send(int32_t handle, const void* data, uint64_t length);

/* Sends what the system takes now of the queue. Returns the bytes still
 * queued, or -1 on an invalid handle or a broken connection. */
int64_t YAB_flush(int32_t handle);

/* Returns at once, after flushing the queue: the count of bytes placed in the
 * buffer, 0 when nothing waits, or -1 when the peer closed, the connection
 * broke or the handle is invalid. */
int64_t YAB_receive(int32_t handle, void* buffer, uint64_t length);

/* Sends what the system takes now of the queue, then closes the connection
 * and releases the handle. */
void YAB_close(int32_t handle);

/* The reason the last failing call gave, for messages; never null. */
const char* YAB_lastError(void);

enum { YAB_CONNECT_TIMEOUT_MS = 5000 };
/* The system's receive buffer of a loopback connection, its bookkeeping
 * included: about one frame's read. */
#define YAB_LOOPBACK_RECEIVE_BUFFER (64u << 10)
#define YAB_SEND_QUEUE_LIMIT (4u << 20)

#ifdef __cplusplus
}
#endif

#endif
