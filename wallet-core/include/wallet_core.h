/* The wallet core's request interface.
 *
 * wallet_core_request takes one NUL-terminated UTF-8 JSON request whose "op" names an operation and
 * returns one NUL-terminated UTF-8 JSON answer, never NULL. The answer belongs to the caller until
 * it is handed to wallet_core_free, which overwrites every byte of it with zero and releases it.
 * The core keeps nothing between calls, so calls from different threads are independent.
 */
#ifndef WALLET_CORE_H
#define WALLET_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define WALLET_CORE_API __attribute__((visibility("default")))
#else
#define WALLET_CORE_API
#endif

WALLET_CORE_API char *wallet_core_request(const char *request);
WALLET_CORE_API void wallet_core_free(char *answer);

#ifdef __cplusplus
}
#endif

#endif
