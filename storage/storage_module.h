#pragma once
// The "@storage" script module over the object database: scripts persist
// objects and indexes in a storage file. Registered in every document's
// script context; opening a file asks the context's runtime features.
struct JSContext;
struct JSModuleDef;

// Installed by the script runtime: true, with the refusal raised in the
// context, when the context may not open storage files. Unset: every
// context may.
extern bool (*js_storage_refused)(JSContext* ctx);

// Registers the built-in module of the name ("@storage") in the context.
JSModuleDef* js_init_module_storage(JSContext* ctx, const char* name);
