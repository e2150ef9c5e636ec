/*
 * Returns the version string taken from the generated header's macro.
 */
#include "AppInfo.h"

#include "AppVersion.h"

namespace orvanta {

QString AppInfo::version()
{
    return QStringLiteral(ORVANTA_APP_VERSION);
}

} // namespace orvanta
