// The name the plug-in's module is registered under, and the one a host asks
// GetVel2Module for. A constant; header-only, shared by the plug-in and its hosts.
#pragma once

namespace kez::ctlrsvc::cs2 {

inline constexpr const char* kModuleName = "CS2_RemAccess Module";

}  // namespace kez::ctlrsvc::cs2
