// What the settings store raises when it cannot do what was asked: an absent attribute,
// a value of another kind, a detached handle, an unreadable store. what() says which.
#pragma once

#include <stdexcept>
#include <string>

#include "KezExport.h"

namespace kez::ctlrsvc::persistlib {

class KEZ_EXPORT StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One attribute cannot be read as asked: it is absent, holds another kind, or holds what
// no value of its kind can be (a number beyond 32 bits, a real, a text in place of a
// number). The store itself is sound; a write of the attribute replaces what it holds.
class KEZ_EXPORT DamagedAttribute : public StoreError {
public:
    using StoreError::StoreError;
};

// Opened for reading, there is no store at the path yet (no file, or an empty one).
class KEZ_EXPORT NoStore : public StoreError {
public:
    using StoreError::StoreError;
};

}  // namespace kez::ctlrsvc::persistlib
