/*
 * Holds one image and paints it scaled to fit the widget, keeping its aspect ratio and centred;
 * each setter schedules a repaint.
 */
#include "controls/picturebox.h"

#include <QPainter>

namespace tarsel {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    // Nothing is erased before painting, so the area around or without the picture keeps what lies
    // beneath.
    setAttribute(Qt::WA_NoSystemBackground);
}

void PictureBox::setPicture(const QImage &image)
{
    picture_ = image;
    update();
}

void PictureBox::clearPicture()
{
    picture_ = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (picture_.isNull()) return;
    QSize size = picture_.size();
    size.scale(rect().size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}

}  // namespace tarsel
