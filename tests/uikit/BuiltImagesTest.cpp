// The program's images come drawn at build time: each carried PNG is its SVG
// as the program would draw it, and a name held only as SVG still draws.
#include "uikit/UIImage.h"
#include "uikit/UIImageSvg.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The resource folder is three levels above the test data directory, then into resources/images;
// cleanPath folds the ".." steps so failure messages show a plain path.
const QString ImagesDir = QDir::cleanPath(QStringLiteral(VEXO_TEST_DATA_DIR "/../../../resources/images"));

// Where two images differ, for the failure message.
std::string difference(const QImage& a, const QImage& b)
{
    // Images of different sizes are reported by size alone, because the pixel loop below walks
    // both images using the first image's width and height.
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height()).toStdString();
    int pixels = 0, most = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Each row is read as 32-bit QRgb words, so both images must be in a 32-bit format, such
        // as the premultiplied ARGB that the carried image is converted to.
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] == pb[x])
                continue;
            ++pixels;
            // Each of the four 8-bit channels is compared on its own, e.g. 0xFF102030 against
            // 0xFF102830 differ only in the byte at shift 8, by 8.
            for (int shift : {0, 8, 16, 24})
                most = std::max(most, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
        }
    }
    return QStringLiteral("%1 pixels differ, by up to %2").arg(pixels).arg(most).toStdString();
}

TEST(BuiltImages, EveryImageIsCarriedAsPngEqualToItsSvgDrawnAtRunTime)
{
    // The folder must hold at least one SVG, so a wrong path fails here instead of passing with
    // nothing checked.
    const QStringList svgs = QDir(ImagesDir).entryList({QStringLiteral("*.svg")}, QDir::Files);
    ASSERT_FALSE(svgs.isEmpty()) << ImagesDir.toStdString();
    for (const QString& file : svgs) {
        // chopped(4) drops ".svg", so "logo.svg" is looked up as the resource name "logo".
        const QString name = file.chopped(4);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(":/images/" + name + ".png"));
        EXPECT_FALSE(QFile::exists(":/images/" + name + ".svg")) << "carried as SVG too";
        const QImage drawn = UIImage::renderSvg(ImagesDir + "/" + file);
        ASSERT_FALSE(drawn.isNull());
        // Converted to premultiplied ARGB so that the equality test and difference() see the same
        // pixel layout as the run-time drawing.
        const QImage carried =
            UIImage::imageNamed(name).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(carried == drawn) << difference(carried, drawn);
    }
}

TEST(BuiltImages, NameHeldOnlyAsSvgIsDrawnAtItsSizeWhenAskedFor)
{
    // No PNG is carried under this name, yet it must still draw at 12x8, red at (2,4) and
    // transparent at (9,4).
    const QImage img =
        UIImage::imageNamed(QStringLiteral("test_svg_only")).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(12, 8));
    EXPECT_EQ(img.pixel(2, 4), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(img.pixel(9, 4)), 0);
}

TEST(BuiltImages, DrawingToolFailsOnWhatIsNotADrawableSvg)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile notSvg(dir.filePath("not.svg"));
    ASSERT_TRUE(notSvg.open(QIODevice::WriteOnly));
    // A start tag that is never closed, so the file exists but cannot be drawn; the second input
    // is a file that does not exist at all.
    notSvg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"");
    notSvg.close();
    for (const QString& in : {notSvg.fileName(), dir.filePath("missing.svg")}) {
        const QString out = dir.filePath("out.png");
        QProcess tool;
        tool.start(QStringLiteral(VEXO_BUILD_DIR "/tools/svg-raster/vexo-svg-raster"), {in, out});
        // Waits at most 30 seconds; a hang or a failure to start fails with the process's error
        // text.
        ASSERT_TRUE(tool.waitForFinished(30000)) << tool.errorString().toStdString();
        EXPECT_NE(tool.exitCode(), 0) << in.toStdString();
        // Both inputs share one output path, so the first run leaving no file keeps the second
        // check from being fooled by a leftover.
        EXPECT_FALSE(QFile::exists(out)) << in.toStdString();
    }
}

// The build runs the tool for every image, often without a desktop session:
// it then draws as before and prints nothing.
TEST(BuiltImages, DrawingToolIsQuietWithoutARuntimeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList svgs = QDir(ImagesDir).entryList({QStringLiteral("*.svg")}, QDir::Files);
    ASSERT_FALSE(svgs.isEmpty()) << ImagesDir.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only a copy of the environment loses XDG_RUNTIME_DIR, standing for a build without a desktop
    // session.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString out = dir.filePath("out.png");
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(VEXO_BUILD_DIR "/tools/svg-raster/vexo-svg-raster"), {ImagesDir + "/" + svgs.first(), out});
    ASSERT_TRUE(tool.waitForFinished(30000)) << tool.errorString().toStdString();
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_FALSE(QImage(out).isNull());
    // Both streams must be empty, so any warning the tool prints fails the test.
    EXPECT_EQ(tool.readAllStandardError(), QByteArray());
    EXPECT_EQ(tool.readAllStandardOutput(), QByteArray());
}

} // namespace
