// Build tool: writes the images of an .ico file that a desktop's icon theme
// wants, as PNG. Usage: icon_export ICO SIZE OUT.png [SIZE OUT.png ...]
// Of several images of one size, the one with the most colours wins.
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s ICO SIZE OUT.png [SIZE OUT.png ...]\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(image);
    }
    for (int arg = 2; arg < argc; arg += 2) {
        const int size = QString::fromLocal8Bit(argv[arg]).toInt();
        const QImage* best = nullptr;
        for (const QImage& image : images) {
            if (image.width() != size || image.height() != size) continue;
            if (best == nullptr || image.colorCount() == 0 ||
                (best->colorCount() != 0 && image.colorCount() > best->colorCount())) {
                best = &image;
            }
        }
        if (best == nullptr || !best->save(QString::fromLocal8Bit(argv[arg + 1]), "PNG")) {
            std::fprintf(stderr, "%s: no %dx%d image in %s to write\n", argv[0], size, size,
                         argv[1]);
            return 1;
        }
    }
    return 0;
}
