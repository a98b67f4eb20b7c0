#pragma once
// The Firebird client library, opened with dlopen and reached only through one
// table of entry points. The library is never linked: a machine without it
// still starts the program far enough to say what is missing.

#include <ibase.h>

#include <string>

namespace dwindle {

// Every client entry point the program calls, typed after <ibase.h>. The
// tools' own calls (creating and dropping databases) are theirs to resolve,
// with resolveFbEntry.
struct FbClient {
    std::string fileName;    // the file name given to dlopen
    void* library = nullptr; // what dlopen gave

#define DWINDLE_FB_ENTRY(fn) decltype(&::fn) fn = nullptr;
#define DWINDLE_FB_ENTRIES(X)                                                                                          \
    X(isc_attach_database)                                                                                             \
    X(isc_detach_database)                                                                                             \
    X(isc_database_info)                                                                                               \
    X(fb_interpret)                                                                                                    \
    X(isc_sqlcode)                                                                                                     \
    X(isc_start_multiple)                                                                                              \
    X(isc_commit_transaction)                                                                                          \
    X(isc_rollback_transaction)                                                                                        \
    X(isc_dsql_alloc_statement2)                                                                                       \
    X(isc_dsql_prepare)                                                                                                \
    X(isc_dsql_sql_info)                                                                                               \
    X(isc_dsql_describe)                                                                                               \
    X(isc_dsql_describe_bind)                                                                                          \
    X(isc_dsql_execute)                                                                                                \
    X(isc_dsql_execute2)                                                                                               \
    X(isc_dsql_set_cursor_name)                                                                                        \
    X(isc_dsql_fetch)                                                                                                  \
    X(isc_dsql_free_statement)                                                                                         \
    X(isc_create_blob2)                                                                                                \
    X(isc_put_segment)                                                                                                 \
    X(isc_open_blob2)                                                                                                  \
    X(isc_blob_info)                                                                                                   \
    X(isc_get_segment)                                                                                                 \
    X(isc_close_blob)                                                                                                  \
    X(isc_cancel_blob)
    DWINDLE_FB_ENTRIES(DWINDLE_FB_ENTRY)
#undef DWINDLE_FB_ENTRY
};

// The table for the library of that file name. The first call for a name
// opens the library and resolves every entry point; later calls return the
// same table, and the library stays loaded until the process ends.
// Fails with EIBClientError when the library cannot be loaded, and with
// EOSError when it lacks an entry point.
const FbClient& loadFbClient(const std::string& fileName);

// Another entry point of the same library, by name: EOSError when the library
// lacks it. Fn: the entry point's type, decltype(&isc_...).
void* resolveFbEntry(const FbClient& client, const char* symbol);
template <typename Fn>
Fn resolveFbEntry(const FbClient& client, const char* symbol)
{
    // The conversion from void* is what POSIX promises to work for functions.
    return reinterpret_cast<Fn>(resolveFbEntry(client, symbol));
}

} // namespace dwindle
