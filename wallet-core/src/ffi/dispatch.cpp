#include "wallet_core.h"

#include <cstdlib>
#include <cstring>

char *wallet_core_request(const char *)
{
    static const char text[] = "{\"error\":\"not built yet\"}";
    char *answer = static_cast<char *>(std::malloc(sizeof text));
    std::memcpy(answer, text, sizeof text);
    return answer;
}

void wallet_core_free(char *answer)
{
    std::free(answer);
}
