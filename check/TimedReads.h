#pragma once
// The check's own reads of the pictures, timed: a source of rows that passes
// every call on to the listing and keeps, per row, the wall-clock time that
// reading its picture took and the check's own processor time in it (the
// client library's). The check reads every picture that Run reads, so these
// times tell what the server and the distance cost per picture now, under
// the machine's load of the moment (TimeModel.h).

#include "run/RowSource.h"

#include <vector>

namespace dwindle::check {

class TimedReads final : public RowSource {
public:
    // Does not take ownership of the source, which must outlive this one.
    explicit TimedReads(RowSource& source) : source_(source) {}

    void open() override;
    int count() const override { return source_.count(); }
    IdFacts idFacts(const PictureId& imageId) const override { return source_.idFacts(imageId); }
    bool atEnd() const override { return source_.atEnd(); }
    ListedRow current() const override { return source_.current(); }
    void readPicture(TMemoryStream& stream) override;
    void next() override;

    // The seconds that reading the picture of the listing's row (from 1)
    // took in the latest open() of the listing; 0 for a row whose picture
    // was not read.
    double secondsOf(int row) const;
    // The processor time of the check's own thread in that read.
    double ownSecondsOf(int row) const;

private:
    RowSource& source_;
    int row_ = 1;                    // the row the source stands on
    std::vector<double> seconds_;    // by row, from row 1 at index 0
    std::vector<double> ownSeconds_; // the same rows
};

} // namespace dwindle::check
