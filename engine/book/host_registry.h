// host_registry.h - the host facilities the book-manager client uses, as they are on
// Linux: 32-bit status codes with their message texts, the registry of the current user
// as Name=Value files under $XDG_CONFIG_HOME, and creation of a component by its class
// identifier through a small factory.
#pragma once
#include <cstdint>

// Status codes: 0 success, negative an error.
typedef int32_t host_status;
constexpr host_status HS_OK = 0;
constexpr host_status HS_FALSE = 1;
constexpr host_status HS_NOT_IMPLEMENTED = (host_status)0x80004001u;
constexpr host_status HS_NO_INTERFACE = (host_status)0x80004002u;
constexpr host_status HS_POINTER = (host_status)0x80004003u;
constexpr host_status HS_FAIL = (host_status)0x80004005u;
constexpr host_status HS_CLASS_NOT_REGISTERED = (host_status)0x80040154u;
constexpr host_status HS_FILE_NOT_FOUND = (host_status)0x80070002u;
constexpr host_status HS_TOO_MANY_OPEN_FILES = (host_status)0x80070004u;
constexpr host_status HS_ACCESS_DENIED = (host_status)0x80070005u;
constexpr host_status HS_INVALID_DATA = (host_status)0x8007000Du;
constexpr host_status HS_OUT_OF_MEMORY = (host_status)0x8007000Eu;
constexpr host_status HS_INVALID_ARG = (host_status)0x80070057u;

inline int host_failed(host_status status)
{
    return status < 0;
}
// The platform's message text for a status ("The system cannot find the file specified.").
const char* host_status_text(host_status status);

// Identifiers of classes and interfaces.
struct host_guid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
int host_guid_equal(const host_guid* a, const host_guid* b);
void host_guid_text(const host_guid* id, char* text); // "{XXXXXXXX-...}", 39 bytes

extern const host_guid IID_HOST_UNKNOWN;   // the base object interface
extern const host_guid IID_HOST_DISPATCH;  // the automation interface
extern const host_guid CLSID_BOOK_MANAGER; // the book manager component
extern const host_guid IID_BOOK_MANAGER;   // its book-manager interface
extern const host_guid ID_ENGINE_ENTRY;    // the engine's entry in the host's registry

// Every component begins with a pointer to its method table, whose first three methods
// are those of the base object interface.
struct host_unknown;
struct host_unknown_methods {
    host_status (*query_interface)(host_unknown* self, const host_guid* iid, void** out);
    uint32_t (*add_ref)(host_unknown* self);
    uint32_t (*release)(host_unknown* self);
};
struct host_unknown {
    const host_unknown_methods* methods;
};

// Where a component may run.
constexpr uint32_t HOST_INPROC_SERVER = 0x1;
constexpr uint32_t HOST_INPROC_HANDLER = 0x2;
constexpr uint32_t HOST_LOCAL_SERVER = 0x4;

host_status host_component_library_init(); // once per thread; HS_FALSE when already done
host_status host_create_instance(const host_guid* clsid, uint32_t context, const host_guid* iid,
                                 void** out);
host_status host_run_object(host_unknown* object); // makes sure the component is running

// Registry of the current user. A key path such as
// "Software\Veltrana\Tessaline 5.0\{...}\Quillon 1.6" is the file
// "$XDG_CONFIG_HOME/Veltrana/Tessaline 5.0/{...}/Quillon 1.6" (XDG_CONFIG_HOME defaults to
// ~/.config) holding one Name=Value line per value. Names are matched without regard to
// case; lines starting with '#' or ';' are comments.
constexpr int REGISTRY_TEXT_SIZE = 65536; // a key file larger than this is not read
struct registry_key {
    char* text; // the file's contents, zero-terminated
};
constexpr int REGISTRY_OK = 0;
constexpr int REGISTRY_NOT_FOUND = 2;   // no such key or value
constexpr int REGISTRY_MORE_DATA = 234; // the value does not fit the buffer

int registry_key_file(const char* key_path, char* file, int size); // 1 = path formed
int registry_open_key(const char* key_path, registry_key* key);
// Copies the value's text with its terminating zero into buffer of size bytes.
int registry_query_value(const registry_key* key, const char* name, char* buffer, int size);
void registry_close_key(registry_key* key);
