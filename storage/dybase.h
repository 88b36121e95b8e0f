#pragma once
// The function interface of the object database. Every function catches the
// engine's exceptions and returns a plain failure value (null, 0 or false);
// errors go to the handler given to dybase_open, or to standard error.
//
// A value is passed as (type, pointer, length): codes 0-2 point to a u32
// identifier, 3 to one byte, 4 to an int32, 5, 6 and 10 to 8 bytes, 7 and 11
// to `length` bytes; codes 8 and 9 take no pointer and announce `length`
// elements or key/value pairs stored next.
#include <cstddef>
#include <cstdint>

extern "C" {

typedef void* dybase_storage_t;
typedef void* dybase_handle_t;
typedef void* dybase_iterator_t;
typedef uint32_t dybase_oid_t;
typedef void (*dybase_error_handler_t)(int error_code, const char* message);

enum dybase_type {
    dybase_object_ref_type = 0, dybase_array_ref_type = 1, dybase_index_ref_type = 2, dybase_bool_type = 3,
    dybase_int_type = 4, dybase_date_type = 5, dybase_real_type = 6, dybase_string_type = 7, dybase_array_type = 8,
    dybase_map_type = 9, dybase_long_type = 10, dybase_bytes_type = 11
};

// pool_size in bytes (0: 2048 pages); allow_write 0 opens read only.
dybase_storage_t dybase_open(const char* path, size_t pool_size, dybase_error_handler_t handler, int allow_write);
void dybase_close(dybase_storage_t storage); // commits pending changes
void dybase_commit(dybase_storage_t storage);
void dybase_rollback(dybase_storage_t storage);

dybase_oid_t dybase_get_root_object(dybase_storage_t storage);
void dybase_set_root_object(dybase_storage_t storage, dybase_oid_t oid);
dybase_oid_t dybase_allocate_object(dybase_storage_t storage);
void dybase_deallocate_object(dybase_storage_t storage, dybase_oid_t oid);
void dybase_set_gc_threshold(dybase_storage_t storage, int64_t allocated_delta);
void dybase_gc(dybase_storage_t storage);
// Non-zero once a failed write stopped the database: it changes nothing more
// and a new open recovers its last commit. A commit that could not write
// and was undone leaves it going.
int dybase_is_stopped(dybase_storage_t storage);
// Non-zero when it stopped while a commit switched to its new state: the
// file holds that commit or the one before, which a new open tells.
int dybase_is_outcome_unknown(dybase_storage_t storage);
// Sets reached[i] to 1 when the uncommitted root reaches oids[i], else 0.
// A failure sets them all.
void dybase_reachable(dybase_storage_t storage, const dybase_oid_t* oids, int n, char* reached);

dybase_handle_t dybase_begin_store_object(dybase_storage_t storage, dybase_oid_t oid, const char* class_name);
void dybase_store_object_field(dybase_handle_t handle, const char* field_name, int type, const void* value, int length);
void dybase_store_array_element(dybase_handle_t handle, int type, const void* value, int length);
void dybase_store_map_entry(dybase_handle_t handle, int key_type, const void* key, int key_length, int value_type,
    const void* value, int value_length);
void dybase_end_store_object(dybase_handle_t handle); // writes the record and releases the handle

// Null (reported) when the identifier or its record is not sound.
dybase_handle_t dybase_begin_load_object(dybase_storage_t storage, dybase_oid_t oid);
const char* dybase_get_class_name(dybase_handle_t handle);
// The next field's name after reading its value; null at the end, and then
// the handle is released already.
const char* dybase_next_field(dybase_handle_t handle);
int dybase_next_element(dybase_handle_t handle);
// The last value read: for 7 and 11 a pointer into the record and the byte
// length, for 8 and 9 the element or pair count.
void dybase_get_value(dybase_handle_t handle, int* type, void** value, int* length);
void dybase_end_load_object(dybase_handle_t handle);

dybase_oid_t dybase_create_index(dybase_storage_t storage, int key_type, int unique);
int dybase_insert_in_index(dybase_storage_t storage, dybase_oid_t index, const void* key, int key_type, int key_length,
    dybase_oid_t oid, int replace);
int dybase_remove_from_index(dybase_storage_t storage, dybase_oid_t index, const void* key, int key_type, int key_length,
    dybase_oid_t oid);
int dybase_is_index_unique(dybase_storage_t storage, dybase_oid_t index);
int dybase_get_index_type(dybase_storage_t storage, dybase_oid_t index);
// Identifiers of the entries within the bounds (a null key is no bound), in
// ascending key order; release the selection with dybase_free_selection.
int dybase_index_search(dybase_storage_t storage, dybase_oid_t index, int key_type, const void* low, int low_length,
    int low_inclusive, const void* high, int high_length, int high_inclusive, dybase_oid_t** selection);
void dybase_free_selection(dybase_storage_t storage, dybase_oid_t* selection, int n_selected);
void dybase_drop_index(dybase_storage_t storage, dybase_oid_t index);
void dybase_clear_index(dybase_storage_t storage, dybase_oid_t index);

dybase_iterator_t dybase_create_index_iterator(dybase_storage_t storage, dybase_oid_t index, int key_type,
    const void* low, int low_length, int low_inclusive, const void* high, int high_length, int high_inclusive,
    int ascending);
dybase_oid_t dybase_index_iterator_next(dybase_iterator_t iterator); // 0 at the end
void dybase_free_index_iterator(dybase_iterator_t iterator);

} // extern "C"
