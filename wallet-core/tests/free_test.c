/* wallet_core_free overwrites the whole answer, its NUL included, before releasing it. This
 * program watches the bytes that reach free(). */
#define _GNU_SOURCE
#include "wallet_core.h"

#include <malloc.h>
#include <stdio.h>
#include <string.h>

extern void __libc_free(void *);

static int watching;
static unsigned char seen[256];
static size_t seenSize;

/* Stands in for the C library's free in this program; while `watching` is set, it copies up to 256
   usable bytes of the block before passing it on to __libc_free. */
void free(void *p)
{
    if (watching && p != NULL) {
        seenSize = malloc_usable_size(p);
        if (seenSize > sizeof seen)
            seenSize = sizeof seen;
        memcpy(seen, p, seenSize);
    }
    __libc_free(p);
}

int main(void)
{
    char *answer = wallet_core_request("{\"op\":\"newKey\"}");
    size_t length = strlen(answer) + 1;
    /* Watching only around wallet_core_free keeps other frees from overwriting `seen`. */
    watching = 1;
    wallet_core_free(answer);
    watching = 0;
    /* malloc_usable_size can exceed the answer, so only the answer's own length, its NUL included,
       is checked. */
    if (seenSize < length) {
        fprintf(stderr, "free saw %zu bytes of a %zu-byte answer\n", seenSize, length);
        return 1;
    }
    for (size_t i = 0; i < length; ++i)
        if (seen[i] != 0) {
            fprintf(stderr, "byte %zu of the answer was not wiped\n", i);
            return 1;
        }
    return 0;
}
