#pragma once

namespace twinsift::art {

// Registers the program's pictures (":/jpg/...", ":/images/...") with Qt's resource
// system. Linking twinsift_art already registers them before main() runs; the call is
// there for code that wants to say so explicitly, and repeating it is harmless.
void registerResources();

} // namespace twinsift::art
