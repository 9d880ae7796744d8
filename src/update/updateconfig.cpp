#include "updateconfig.h"

namespace twinsift::update {

QString UpdateBaseUrl(const QString& host)
{
    return QStringLiteral("http://") + host + QStringLiteral("/products/system-utility/tarkeld-twinsift/update/");
}

}  // namespace twinsift::update
