// Marks what libkestrum.so exports: the four functions, g_SysInfo and the
// exported classes. Everything else in the module is hidden.
#pragma once

#define KST_EXPORT __attribute__((visibility("default")))
