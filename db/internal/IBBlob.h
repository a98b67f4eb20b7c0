#pragma once
// Blob transfer for the statements: a picture read whole by its id, and a new
// blob written from bytes.

#include "FbClient.h"
#include "core/Stream.h"

#include <cstddef>
#include <cstdint>

namespace dwindle {

// Blob transfer in pieces of at most this many bytes: the largest piece that
// old servers and clients handle in one segment call without splitting.
inline constexpr std::size_t blobPieceSize = 16384;

// The largest piece one segment call reads: the client then asks the server
// for a 64 KB buffer's worth of segments in each round trip.
inline constexpr std::size_t largeBlobPieceSize = 65533;

// Reads a whole blob by its id, in pieces of at most pieceSize bytes.
SharedBytes readBlob(const FbClient& client, isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id,
                     std::size_t pieceSize = blobPieceSize);
// Creates a blob with these bytes and returns its id.
ISC_QUAD writeBlob(const FbClient& client, isc_db_handle* db, isc_tr_handle* tr, const std::uint8_t* data,
                   std::size_t size);

} // namespace dwindle
