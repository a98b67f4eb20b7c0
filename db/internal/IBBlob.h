#pragma once
// Blob transfer for the statements: a picture read whole by its id, and a new
// blob written from bytes.

#include "FbClient.h"
#include "core/Stream.h"
#include "db/BlobPieces.h"

#include <cstddef>
#include <cstdint>

namespace dwindle {

// Reads a whole blob by its id, in pieces of at most pieceSize bytes.
SharedBytes readBlob(const FbClient& client, isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id,
                     std::size_t pieceSize = kBlobPieceBytes);
// Creates a blob with these bytes and returns its id.
ISC_QUAD writeBlob(const FbClient& client, isc_db_handle* db, isc_tr_handle* tr, const std::uint8_t* data,
                   std::size_t size);

} // namespace dwindle
