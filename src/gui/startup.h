#pragma once

#include "datamodule.h"
#include "platformservices.h"

class QApplication;

namespace twinsift {

// Names the application; call right after the application object is made.
void PrepareApplication(QApplication& app);

// The start-up of the window program: splash, settings, data module (with the update check),
// then the main window and the event loop. Returns the program's exit code.
int RunTwinsift(QApplication& app, PlatformServices& platform, const UpdateCheck& updateCheck);

}  // namespace twinsift
