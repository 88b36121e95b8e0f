#pragma once
// The "@storage" script module over the object database: scripts persist
// objects and indexes in a storage file. Registered in every document's
// script context (no runtime feature gates it).
struct JSContext;
struct JSModuleDef;

// Registers the built-in module of the name ("@storage") in the context.
JSModuleDef* js_init_module_storage(JSContext* ctx, const char* name);
