// The name the plug-in's module is registered under, and the one a host asks GetVel2Module
// for: part of the contract between them. A constant; header-only.
#pragma once

namespace kez::ctlrsvc::cs2 {

inline constexpr const char* kModuleName = "CS2_RemAccess Module";

}  // namespace kez::ctlrsvc::cs2
