/*
 * Serves held rows to the runner through a cursor: open() rewinds it and counts opens,
 * readPicture() acts on the row under it, and next() advances it; RecordingSink keeps a copy of
 * every write.
 */
#include "MemoryRows.h"

namespace dwindle::test {

MemoryRow memoryRow(std::int32_t imageId, std::string type, Bytes picture)
{
    MemoryRow row;
    row.columns.imageId = PictureId::integer(imageId);
    row.columns.lastName = "Row " + std::to_string(imageId);
    row.columns.firstName = "Al";
    row.columns.type = std::move(type);
    row.picture = std::move(picture);
    return row;
}

void MemoryRows::open()
{
    at_ = 0;
    ++opened_;
}

void MemoryRows::readPicture(TMemoryStream& stream)
{
    const MemoryRow& row = rows_.at(at_);
    // Logged before the failure check, so a row whose read throws still counts as read.
    picturesRead_.push_back(at_);
    if (row.readFailure)
        std::rethrow_exception(row.readFailure);
    if (!row.picture.empty())
        stream.WriteBuffer(row.picture.data(), row.picture.size());
}

void MemoryRows::next()
{
    // Never moves past the end, so atEnd() stays true.
    if (at_ < rows_.size())
        ++at_;
}

std::optional<std::string> RecordingSink::write(const RowOutcome& row, TMemoryStream& shrunk)
{
    const std::uint8_t* bytes = std::as_const(shrunk).Memory();
    writes.emplace_back(row.imageId, Bytes(bytes, bytes + shrunk.Size()));
    return std::nullopt;
}

} // namespace dwindle::test
