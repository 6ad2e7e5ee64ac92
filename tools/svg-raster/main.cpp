// vexo-svg-raster IN.svg OUT.png: draws an SVG image of the program to PNG as
// the program would draw it at run time (uikit/UIImageSvg.h). Run at build time.
#include "uikit/UIImageSvg.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>

namespace {

bool isOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

QtMessageHandler qtHandler = nullptr;

// The tool runs at build time, often without a session: Qt's word that it has
// no runtime folder (which it never uses here) is not shown for each image.
void withoutRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    // Text in the images needs the font database; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(&withoutRuntimeDirNotice);
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexo-svg-raster IN.svg OUT.png\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QImage image = UIImage::renderSvg(in);
    if (image.isNull()) {
        std::fprintf(stderr, "vexo-svg-raster: %s is not a drawable SVG image\n", argv[1]);
        return 1;
    }
    // An opaque image goes without alpha: it reads faster and needs no
    // premultiplying when it becomes a pixmap.
    if (isOpaque(image))
        image = image.convertToFormat(QImage::Format_RGB32);
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "vexo-svg-raster: %s: %s\n", argv[2], qPrintable(file.errorString()));
        return 1;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image) || !file.commit()) {
        std::fprintf(stderr, "vexo-svg-raster: %s: %s\n", argv[2],
                     qPrintable(writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                              : file.errorString()));
        return 1;
    }
    return 0;
}
