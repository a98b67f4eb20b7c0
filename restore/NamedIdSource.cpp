/*
 * Both open and next stop on a wanted row, a row whose columns failed, or the end, skipping every
 * other id.
 */
#include "NamedIdSource.h"

namespace dwindle::restore {

void NamedIdSource::open()
{
    source_.open();
    skipOthers();
}

void NamedIdSource::next()
{
    source_.next();
    skipOthers();
}

void NamedIdSource::skipOthers()
{
    while (!source_.atEnd()) {
        const ListedRow row = source_.current();
        if (row.columnFailure || wanted_(row.imageId))
            return;
        source_.next();
    }
}

} // namespace dwindle::restore
