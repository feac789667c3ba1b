// The component the colour settings' reports and traces name, in the diagnostics service
// and the assertion service alike. A constant; header-only.
#pragma once

namespace kez::ctlrsvc {

inline constexpr const char* kColorComponent = "COLOR";

}  // namespace kez::ctlrsvc
