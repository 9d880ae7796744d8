#include "updateconfig.h"

namespace twinsift::update {

QString UpdateBaseUrl()
{
    return QStringLiteral("http://") + QStringLiteral(TWINSIFT_SERVER_HOST)
           + QStringLiteral("/products/system-utility/tarkeld-twinsift/update/");
}

}  // namespace twinsift::update
