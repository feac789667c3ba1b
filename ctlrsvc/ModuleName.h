// The module's name, for the code that still names it from the plug-in's folder: it is
// defined with the contract's headers.
#pragma once

#include "Interfaces/ModuleName.h"
