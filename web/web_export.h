// VT_EXPORT(name): the function is one of the page's module's entry points,
// under that name, in the wasm build; natively it is a function like another.
#pragma once

#ifdef __EMSCRIPTEN__
#define VT_EXPORT(name) __attribute__((export_name(name)))
#else
#define VT_EXPORT(name)
#endif
