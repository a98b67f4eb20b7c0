// dwindle-icon-png SOURCE FACTOR OUTPUT: the application icon as a PNG file for
// the desktop's icon theme, every pixel of SOURCE repeated FACTOR times across
// and down, so that a larger rendering stays the same picture.

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE FACTOR OUTPUT\n", argv[0]);
        return 64;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    const int factor = std::atoi(argv[2]);
    if (source.isNull() || factor < 1) {
        std::fprintf(stderr, "%s: cannot read %s or bad factor %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    const QImage rendered = source.convertToFormat(QImage::Format_ARGB32)
                                .scaled(source.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!rendered.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
