#pragma once
// The rows of a listing whose picture ids are looked at (dwindle-restore's
// --id), the others skipped before their pictures are read: the run over the
// copy then takes only the named ids' rows along its road. The rule of a run
// weighs a row with the earlier rows of its own id alone (run/RowRules.h),
// so those rows are decided as the whole listing decides them.

#include "run/RowSource.h"

#include <functional>

namespace dwindle::restore {

class NamedIdSource final : public RowSource {
public:
    // Does not take ownership of the source, which must outlive this one.
    NamedIdSource(RowSource& source, std::function<bool(const PictureId&)> wanted)
        : source_(source), wanted_(std::move(wanted))
    {
    }

    void open() override;
    int count() const override { return source_.count(); }
    IdFacts idFacts(const PictureId& imageId) const override { return source_.idFacts(imageId); }
    bool atEnd() const override { return source_.atEnd(); }
    ListedRow current() const override { return source_.current(); }
    void readPicture(TMemoryStream& stream) override { source_.readPicture(stream); }
    void next() override;

private:
    // Moves past the rows of other ids. A row whose columns cannot be read
    // stays, for the run to meet.
    void skipOthers();

    RowSource& source_;
    std::function<bool(const PictureId&)> wanted_;
};

} // namespace dwindle::restore
