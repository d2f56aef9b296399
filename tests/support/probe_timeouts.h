#pragma once
// How long tests let a probe wait for each reply byte. A test that needs a controller to be
// heard gives it far more than any loaded machine takes; every silent address then costs
// that much, so such tests keep the silent addresses of their range few.

#include "serial/win32_types.h"

namespace kt::testing {

constexpr DWORD kAnsweringProbeTimeoutMs = 1000;

// For walks that only show which addresses are asked: every one is silent at once.
constexpr DWORD kSilentProbeTimeoutMs = 1;

} // namespace kt::testing
