/*
 * Moves blob content between memory and the server through the client's segment calls. Each
 * function opens or creates the blob under a BlobHandle. When the open itself fails, the guard is
 * made to forget the handle before the status is raised. After a successful close, the guard is
 * also told to forget it. A failure in between leaves the handle with the guard. writeBlob returns
 * the new blob's id, which a caller binds as a parameter's value.
 */
#include "db/internal/IBBlob.h"

#include "core/Exceptions.h"
#include "db/internal/ClientInfo.h"
#include "db/internal/FbHandles.h"
#include "db/internal/FbStatus.h"

#include <algorithm>

namespace dwindle {

SharedBytes readBlob(const FbClient& fb, isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id, std::size_t pieceSize)
{
    ISC_STATUS_ARRAY status{};
    BlobHandle blob(fb);
    fb.isc_open_blob2(status, db, tr, blob.get(), &id, 0, nullptr);
    if (failed(status)) {
        blob.forget();
        raiseStatus(fb, status);
    }

    // The reply holds the item byte, a two-byte length, and then the value in that many bytes. The
    // first check refuses a reply that does not start with the item asked for.
    const char item = isc_info_blob_total_length;
    char info[32] = {};
    fb.isc_blob_info(status, blob.get(), 1, &item, sizeof info, info);
    check(fb, status);
    if (info[0] != item)
        throw EDatabaseError("The server did not report the length of a picture");
    const int lengthSize = static_cast<int>(infoInteger(info + 1, 2));
    const std::int64_t total = infoInteger(info + 3, lengthSize);
    if (total < 0)
        throw EDatabaseError("The server reported a negative picture length");

    // The whole content in memory first, read in pieces; a picture shorter
    // than announced keeps what the server gave.
    TMemoryStream content;
    // The memory is sized once to the announced length, so the pieces are written straight into
    // it.
    content.SetSize(total);
    const auto size = static_cast<std::size_t>(total);
    char* data = reinterpret_cast<char*>(content.Memory());
    std::size_t got = 0;
    while (got < size) {
        unsigned short piece = 0;
        // Each request is bounded both by pieceSize and by what remains of the announced length,
        // so the reads never go past the buffer.
        const auto ask = static_cast<unsigned short>(std::min(pieceSize, size - got));
        fb.isc_get_segment(status, blob.get(), &piece, ask, data + got);
        // isc_segment still delivers a piece, which is counted. isc_segstr_eof ends the loop with
        // what has been read so far.
        if (failed(status) && status[1] != isc_segment) { // isc_segment: the piece ended inside a segment
            if (status[1] == isc_segstr_eof)
                break;
            raiseStatus(fb, status);
        }
        got += piece;
    }
    // The content shrinks to the bytes actually received when the blob ends before its announced
    // length.
    content.SetSize(static_cast<std::int64_t>(got));

    fb.isc_close_blob(status, blob.get());
    check(fb, status);
    blob.forget();
    return content.Bytes();
}

ISC_QUAD writeBlob(const FbClient& fb, isc_db_handle* db, isc_tr_handle* tr, const std::uint8_t* data, std::size_t size)
{
    ISC_STATUS_ARRAY status{};
    BlobHandle blob(fb);
    ISC_QUAD id{};
    fb.isc_create_blob2(status, db, tr, blob.get(), &id, 0, nullptr);
    if (failed(status)) {
        blob.forget();
        raiseStatus(fb, status);
    }
    // Full pieces, then the remainder; no content at all is an empty blob.
    for (std::size_t offset = 0; offset < size;) {
        const auto piece = static_cast<unsigned short>(std::min(kBlobPieceBytes, size - offset));
        fb.isc_put_segment(status, blob.get(), piece, reinterpret_cast<const char*>(data) + offset);
        check(fb, status);
        offset += piece;
    }
    fb.isc_close_blob(status, blob.get());
    check(fb, status);
    blob.forget();
    // The id is valid only in the transaction given here, where the caller must use it.
    return id;
}

} // namespace dwindle
