// Marks what a platform library exports: its public classes and functions. Everything else
// in the library is compiled hidden and stays inside it. A plain attribute, since the
// platform is built and used with GCC or Clang on ELF alone.
#pragma once

#define KEZ_EXPORT __attribute__((visibility("default")))
