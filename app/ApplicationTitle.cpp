/*
 * Returns the title set through setApplicationTitle, held in a function-local static, or else one
 * derived from the running executable's path; before the application object exists the result is
 * empty.
 */
#include "ApplicationTitle.h"

#include <QCoreApplication>

namespace dwindle {

namespace {
QString& storedTitle()
{
    static QString title;
    return title;
}
} // namespace

QString titleFromExecutablePath(const QString& path)
{
    // Without a slash, lastIndexOf gives -1, so mid(0) keeps the whole path.
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    if (!storedTitle().isEmpty())
        return storedTitle();
    if (QCoreApplication::instance())
        return titleFromExecutablePath(QCoreApplication::applicationFilePath());
    return {};
}

void setApplicationTitle(const QString& title)
{
    storedTitle() = title;
}

} // namespace dwindle
