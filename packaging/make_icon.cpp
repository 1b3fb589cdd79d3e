/*
 * Paints an icon with QPainter and saves it as a PNG once for each size given on the command line.
 * Sizes are handled in argument order, and each gets a fresh painting, not a scaled copy of
 * another. The first bad size or failed write ends the run, and files already written stay.
 */
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <cstdio>

// The icon of packaging/icons/zorval.svg, drawn on a 256-unit square; without Qt SVG the PNG
// sizes are painted from the same numbers rather than rendered from the file.
static QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the corners outside the rounded square
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale too: at size 64 the factor is 0.25, so the 240-unit square spans 60 pixels
    // and a 6-unit pen 1.5.
    p.scale(size / 256.0, size / 256.0);

    QLinearGradient sky(0, 8, 0, 248);
    sky.setColorAt(0.0, QColor(0x0b, 0x1d, 0x3a));
    sky.setColorAt(0.7, QColor(0x23, 0x4e, 0x7d));
    sky.setColorAt(1.0, QColor(0x5d, 0x8f, 0xb8));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);

    struct Star {
        qreal x, y, r;
        float opacity;
    };
    const Star stars[] = {{40, 36, 3.5, 0.9f},  {78, 62, 2.5, 0.6f}, {112, 30, 4, 1.0f},
                          {150, 70, 2.5, 0.7f}, {186, 40, 3, 0.8f},  {220, 64, 3.5, 0.9f},
                          {58, 92, 2, 0.5f},    {206, 98, 2, 0.6f},  {132, 94, 2, 0.5f}};
    for (const Star& s : stars) {
        QColor c(0xff, 0xff, 0xe6);
        c.setAlphaF(s.opacity);
        p.setBrush(c);
        p.drawEllipse(QPointF(s.x, s.y), s.r, s.r);
    }

    const QColor gold(0xf2, 0xc1, 0x4e);
    p.setPen(QPen(gold, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 160), QPointF(216, 160));
    for (int i = 0; i < 3; ++i) {
        // Left edges fall at 20, 98 and 176; painted after the gold line, the 60-unit cards hide
        // it except in the gaps 80-98 and 158-176.
        const qreal left = 20 + 78 * i;
        p.setPen(QPen(gold, 4));
        p.setBrush(QColor(0xfa, 0xf7, 0xee));
        p.drawRoundedRect(QRectF(left, 116, 60, 76), 7, 7);
        p.setPen(QPen(QColor(0x23, 0x4e, 0x7d), 5, Qt::SolidLine, Qt::RoundCap));
        for (int line = 0; line < 3; ++line)
            p.drawLine(QPointF(left + 11, 136 + 18 * line), QPointF(left + 49, 136 + 18 * line));
    }
    return image;
}

// Writes <out>/<N>x<N>/apps/zorval.png for each size named after <out>.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <out folder> <size>...\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // toInt() gives 0 for text that is no number, so the one test below also rejects "48x".
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "%s: not a size: %s\n", argv[0], argv[i]);
            return 2;
        }
        // Both %2 marks take the same argument: 48 gives "48x48".
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        const QString path = folder + QStringLiteral("/zorval.png");
        if (!QDir().mkpath(folder) || !drawIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
