#pragma once

#include <cstdint>
#include <span>

namespace twinsift {

// Fills `into` from the system's random source, fit for keys; false when it gives nothing.
bool DrawRandomBytes(std::span<std::uint8_t> into);

}  // namespace twinsift
