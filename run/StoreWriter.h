#pragma once
// The write of a run through a picture store's UpdateImage, in its open
// transaction: the window's own writes go through its UpdateImage, which
// is the store's; the benchmarks and the check's rehearsal write so too.

#include "RunWriter.h"
#include "db/PictureStore.h"

namespace dwindle {

class StoreWriter : public RunWriter {
public:
    // Does not take ownership of the store, which must outlive the writer.
    explicit StoreWriter(PictureStore& store) : store_(store) {}

    std::optional<std::string> write(const RowOutcome& row, TMemoryStream& shrunk) override
    {
        store_.UpdateImage(row.imageId, shrunk);
        return std::nullopt;
    }

protected:
    PictureStore& store_;
};

} // namespace dwindle
