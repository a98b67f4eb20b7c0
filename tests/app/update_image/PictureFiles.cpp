/*
 * Writes the pictures and byte files that the tests select, using only Qt's image writers. noise
 * fills an image with seeded random colours; makeJpegBytes encodes that image as JPEG in memory,
 * writeJpegFile also saves those bytes through writeBytes, and writeImageFile saves the image in a
 * named Qt format. Failures are reported as gtest expectations or assertions instead of return
 * values, so callers carry on with whatever was written.
 */
#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace dwindle::test {

namespace {

// The same seed always gives the same pixels, so files come out the same on every run; the alpha
// byte is forced to opaque.
QImage noise(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | (random.generate() & 0xFFFFFFu));
    return image;
}

} // namespace

QByteArray makeJpegBytes(int width, int height, int seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The quality of 95 is passed explicitly to Qt's JPEG writer.
    EXPECT_TRUE(noise(width, height, seed).save(&buffer, "JPEG", 95));
    return bytes;
}

QByteArray writeJpegFile(const QString& path, int width, int height, int seed)
{
    const QByteArray bytes = makeJpegBytes(width, height, seed);
    writeBytes(path, bytes);
    return bytes;
}

void writeImageFile(const QString& path, int width, int height, const char* format)
{
    // Every picture written here uses seed 7.
    EXPECT_TRUE(noise(width, height, 7).save(path, format)) << path.toStdString();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // Comparing the written count makes a short write fail the test.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace dwindle::test
