// The order in which the plug-in's static objects are built at load: the conversion tables
// before the module object, whatever order the objects are linked in. Destruction at unload
// runs in reverse. Values are GCC init_priority levels (101 and up, lower is earlier).
#pragma once

#define CS2_CONVERSION_TABLES_INIT_PRIORITY 1000
#define CS2_MODULE_INIT_PRIORITY 1001
