#pragma once
// The answers of the client's info calls (isc_database_info, isc_dsql_sql_info,
// isc_blob_info).

#include <cstdint>

namespace dwindle {

// Integer at p of length bytes in the client's little-endian info format.
std::int64_t infoInteger(const char* p, int length) noexcept;

} // namespace dwindle
