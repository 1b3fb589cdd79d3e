/*
 * Draws the splash picture at the size it is given, back to front: sky, stars, the joining line,
 * the pages over it, then the title. Positions are fractions of width and height, so the layout
 * scales, while pen widths, star radii and page corners stay in pixels. Opening::paintEvent has it
 * drawn anew at each paint.
 */
#include "app/splash_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

QPixmap splashPicture(QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(0x0b, 0x1d, 0x3a));
    sky.setColorAt(0.7, QColor(0x23, 0x4e, 0x7d));
    sky.setColorAt(1.0, QColor(0x5d, 0x8f, 0xb8));
    p.fillRect(pixmap.rect(), sky);

    // Fixed seed: the same stars at every start.
    QRandomGenerator stars(1122);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        const qreal x = stars.bounded(w);
        const qreal y = stars.bounded(h * 0.55);
        const qreal r = 0.5 + stars.bounded(1.3);
        // Opacity runs from 120 to 254, as bounded(135) stops at 134; QColor takes 255 at most.
        p.setBrush(QColor(255, 255, 230, 120 + stars.bounded(135)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // Three pages joined by a link line: the sites of the list.
    p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 2.0));
    const qreal baseY = h * 0.48;
    p.drawLine(QPointF(w * 0.18, baseY), QPointF(w * 0.82, baseY));
    for (int i = 0; i < 3; ++i) {
        // Pages start at 0.12, 0.41 and 0.70 of the width, so the line's ends, at 0.18 and 0.82,
        // are covered by the outer two.
        const QRectF page(w * (0.12 + 0.29 * i), baseY - h * 0.12, w * 0.17, h * 0.2);
        p.setBrush(QColor(0xfa, 0xf7, 0xee));
        p.drawRoundedRect(page, 4, 4);
        p.setPen(QPen(QColor(0x23, 0x4e, 0x7d), 1.5));
        for (int line = 1; line <= 3; ++line) {
            const qreal y = page.top() + page.height() * line / 4.5;
            p.drawLine(QPointF(page.left() + 6, y), QPointF(page.right() - 6, y));
        }
        // The text lines changed the pen; the next page's outline needs this one back.
        p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 2.0));
    }

    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(qMax(10, int(h * 0.11)));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xfa, 0xf7, 0xee));
    p.drawText(QRectF(0, h * 0.06, w, h * 0.16), Qt::AlignCenter, QStringLiteral("FELDO ZORVAL"));
    return pixmap;
}
