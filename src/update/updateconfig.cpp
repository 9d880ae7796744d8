#include "updateconfig.h"

#include <QUrl>

namespace twinsift::update {
namespace {

const QLatin1String kScheme("http://");
const QLatin1String kUpdatePath("/products/system-utility/tarkeld-twinsift/update/");

}  // namespace

QString UpdateBaseUrl(const QString& host)
{
    return kScheme + host + kUpdatePath;
}

QString UpdateHostOf(const QString& baseUrl)
{
    if (!baseUrl.startsWith(kScheme))
        return {};
    const QString host = baseUrl.mid(kScheme.size()).section(u'/', 0, 0);
    // A host with a "?" or "#" in it would send the fetch somewhere other than the update path.
    if (host.isEmpty() || UpdateBaseUrl(host) != baseUrl || QUrl(baseUrl).path() != kUpdatePath)
        return {};
    return host;
}

}  // namespace twinsift::update
