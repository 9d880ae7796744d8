#pragma once

namespace twinsift {

// The processors this process may run on: those of its affinity mask, which `taskset`, a
// container's or a service's CPU set narrow, rather than every processor the machine has
// online. At least 1.
unsigned ProcessorsAvailable();

}  // namespace twinsift
