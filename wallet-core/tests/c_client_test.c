/* The C interface as a C program sees it: a request in, a NUL-terminated answer out, released with
 * the core's own free function. */
#include "wallet_core.h"

#include <stdio.h>
#include <string.h>

static int expect(const char *request, const char *answer)
{
    char *got = wallet_core_request(request);
    int ok = got != NULL && strcmp(got, answer) == 0;
    if (!ok)
        fprintf(stderr, "request %s\n  answered %s\n  expected %s\n", request ? request : "(null)",
                got ? got : "(null)", answer);
    wallet_core_free(got);
    return ok;
}

int main(void)
{
    int ok = 1;
    ok &= expect("{\"op\":\"formatDoge\",\"koinu\":1250000000}", "{\"doge\":\"12.5\"}");
    ok &= expect(NULL, "{\"error\":\"no request\"}");
    ok &= expect("\xff", "{\"error\":\"request is not UTF-8\"}");
    wallet_core_free(NULL);
    return ok ? 0 : 1;
}
