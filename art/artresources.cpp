#include "artresources.h"

#include <QtGlobal>

// Outside any namespace: Q_INIT_RESOURCE names a global function made by rcc.
static void initTwinsiftArt()
{
    Q_INIT_RESOURCE(twinsift_art);
}

namespace twinsift::art {

void registerResources()
{
    initTwinsiftArt();
}

} // namespace twinsift::art
