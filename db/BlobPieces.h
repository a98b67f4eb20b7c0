#pragma once
// The pieces in which a picture moves between the program and the server:
// constants only, for the listing's readers, the blob transfer beneath them
// and the check's count of round trips.

#include <cstddef>

namespace dwindle {

// Blob transfer in pieces of at most this many bytes: the largest piece that
// old servers and clients handle in one segment call without splitting. The
// window reads and writes its pictures so, one round trip a piece.
inline constexpr std::size_t kBlobPieceBytes = 16384;

// The largest piece one segment call reads: the client then asks the server
// for a 64 KB buffer's worth of segments in each round trip.
inline constexpr std::size_t kLargeBlobPieceBytes = 65533;

// How a row's picture comes from the server.
enum class PicturePieces {
    Window, // pieces of at most kBlobPieceBytes, as the window reads them
    Large,  // pieces of up to kLargeBlobPieceBytes: the same bytes in about half the round trips
};

// Which rows a listing tells beyond the run's columns.
enum class ListingRows {
    AsRun,    // the run's listing, its columns alone
    WithKeys, // the same rows, each with the key of the IMAGES row it shows (its RDB$DB_KEY), so that a
              // rehearsal reads back the row that the listing read and not the rows that an update happens to match
};

} // namespace dwindle
