/*
 * A QLabel that shows a still image or a QMovie reading from a QBuffer it owns. When made by
 * busyIndicator, it instead paints a rotating arc driven by a QTimer. The animate_ flag is the
 * single switch: setAnimate stores it, and applyAnimation maps it onto the movie state or the
 * timer. For the spinner, the timer also depends on visibility, so the show and hide events
 * reapply the flag. loadGif probes the bytes before touching the current picture, and dropMovie
 * tears down the movie and its buffer in order.
 */
#include "util/gifresim.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QPen>
#include <QTimer>

namespace tarsel {

namespace {
constexpr int kSpinnerSide = 32;
constexpr int kSpinnerIntervalMs = 33;  // about 30 frames a second
constexpr int kSpinnerStepDegrees = 12; // one turn a second
constexpr int kSpinnerArcDegrees = 100;
}  // namespace

TGifResim::TGifResim(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(false);
}

TGifResim::~TGifResim()
{
    dropMovie();
}

TGifResim *TGifResim::busyIndicator(QWidget *parent)
{
    auto *w = new TGifResim(parent);
    w->setObjectName(QStringLiteral("busyIndicator"));
    // A non-null spinner_ marks a busy indicator, and most methods branch on it. The timer is
    // parented to the widget, so it is deleted with it.
    w->spinner_ = new QTimer(w);
    w->spinner_->setInterval(kSpinnerIntervalMs);
    w->spinner_->setTimerType(Qt::CoarseTimer);
    connect(w->spinner_, &QTimer::timeout, w, [w] {
        // The modulo keeps the angle in 0..359; each tick moves 12 degrees.
        w->angle_ = (w->angle_ + kSpinnerStepDegrees) % 360;
        w->update();
    });
    w->setFixedSize(kSpinnerSide, kSpinnerSide);
    return w;
}

void TGifResim::setAnimate(bool on)
{
    // Setting the value it already has neither reapplies the animation nor emits animateChanged.
    if (on == animate_) return;
    animate_ = on;
    applyAnimation();
    Q_EMIT animateChanged(on);
}

bool TGifResim::isAnimating() const
{
    // The spinner's timer is active only while Animate is on and the widget is visible.
    if (spinner_) return spinner_->isActive();
    return movie_ && movie_->state() == QMovie::Running;
}

void TGifResim::applyAnimation()
{
    if (spinner_) {
        // The arc only turns while it can be seen.
        if (animate_ && isVisible())
            spinner_->start();
        else
            spinner_->stop();
        return;
    }
    // Without a playable movie only the flag is stored; loadGif later applies it to a new movie.
    if (!movie_ || !movie_->isValid() || movie_->frameCount() == 0) return;
    setAutoFillBackground(false);  // transparent around the picture
    if (animate_) {
        // A paused movie resumes at its current frame; a stopped one starts from the beginning.
        if (movie_->state() == QMovie::Paused)
            movie_->setPaused(false);
        else if (movie_->state() == QMovie::NotRunning)
            movie_->start();
    } else if (movie_->state() == QMovie::Running) {
        movie_->setPaused(true);
    }
}

void TGifResim::GosterAnim()
{
    setAnimate(true);
    show();
}

void TGifResim::GizleDurdur()
{
    hide();
    setAnimate(false);
}

bool TGifResim::loadGif(const QByteArray &data)
{
    if (spinner_) return false;  // the busy indicator draws itself

    // The buffer becomes the movie's device and must outlive it; movieData_ then owns it, and it
    // is deleted after the movie.
    auto *buffer = new QBuffer(this);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    bool readable = false, animated = false;
    {
        // The probe is scoped so its reader is gone before QMovie or a second reader uses the
        // buffer; the seek rewinds what the probe consumed.
        QImageReader probe(buffer);
        readable = probe.canRead();
        animated = readable && probe.supportsAnimation();
    }
    buffer->seek(0);
    if (!readable) {
        delete buffer;
        return false;
    }

    QMovie *movie = nullptr;
    QImage still;
    if (animated) {
        movie = new QMovie(buffer, QByteArray(), this);
        // CacheAll keeps the decoded frames, so looping and jumpToFrame do not decode again.
        movie->setCacheMode(QMovie::CacheAll);
        if (!movie->isValid()) {
            delete movie;
            movie = nullptr;
        }
    }
    // This path is taken for a non-animated format or when QMovie rejects the data.
    if (!movie) {
        {
            buffer->seek(0);
            QImageReader reader(buffer);
            reader.setAutoTransform(true);
            still = reader.read();
        }
        delete buffer;
        buffer = nullptr;
        // Nothing has changed yet at this point, so returning false keeps the current picture.
        if (still.isNull()) return false;
    }

    // Turning Animate off before the swap and on after it starts the new movie from a stopped
    // state. Listeners see false then true when it was already on.
    setAnimate(false);
    if (movie) {
        dropMovie();
        movie_ = movie;
        movieData_ = buffer;
        setMovie(movie_);
        // Jumping to frame 0 makes currentImage hold a frame, so the native size is known before
        // playback.
        movie_->jumpToFrame(0);
        movieSize_ = movie_->currentImage().size();
    } else {
        setPicture(still);
    }
    setAnimate(true);
    return true;
}

bool TGifResim::loadGifFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return loadGif(f.readAll());
}

void TGifResim::setPicture(const QImage &image)
{
    dropMovie();
    still_ = image;
    setPixmap(QPixmap::fromImage(image));
}

void TGifResim::clearPicture()
{
    dropMovie();
    still_ = QImage();
    QLabel::clear();
}

QSize TGifResim::pictureSize() const
{
    if (movie_) return movieSize_;
    return still_.size();
}

void TGifResim::setPictureScale(const QSize &size)
{
    if (movie_) {
        // An empty size maps to QSize(), which shows the frames at their own size.
        movie_->setScaledSize(size.isEmpty() ? QSize() : size);
        return;
    }
    if (still_.isNull()) return;
    // Scaling always starts from still_, so repeated calls do not degrade the image; aspect ratio
    // is not kept.
    setPixmap(QPixmap::fromImage(size.isEmpty() || size == still_.size()
                                     ? still_
                                     : still_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TGifResim::dropMovie()
{
    if (!movie_) return;
    QMovie *m = movie_;
    QBuffer *b = movieData_;
    // The members are cleared before deleting, so pictureSize and currentMovie never see a freed
    // movie.
    movie_ = nullptr;
    movieData_ = nullptr;
    movieSize_ = QSize();
    m->stop();
    // The label is detached only if it still shows this movie, before the movie is deleted. The
    // buffer is deleted last because the movie reads from it.
    if (movie() == m) QLabel::setMovie(nullptr);
    delete m;
    delete b;
}

QSize TGifResim::sizeHint() const
{
    if (spinner_) return {kSpinnerSide, kSpinnerSide};
    return QLabel::sizeHint();
}

QSize TGifResim::minimumSizeHint() const
{
    if (spinner_) return {kSpinnerSide, kSpinnerSide};
    return QLabel::minimumSizeHint();
}

void TGifResim::paintEvent(QPaintEvent *event)
{
    if (!spinner_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // Example: on a 32x32 widget the pen is 32/9 ≈ 3.56 wide. The ring is inset by half the pen,
    // so the stroke stays inside the widget.
    const qreal penWidth = qMax<qreal>(2.0, side / 9.0);
    const QRectF ring((width() - side) / 2.0 + penWidth / 2.0, (height() - side) / 2.0 + penWidth / 2.0,
                      side - penWidth, side - penWidth);

    QColor track = palette().color(QPalette::WindowText);
    // The full ring is drawn faint, as a track behind the arc.
    track.setAlphaF(0.15f);
    p.setPen(QPen(track, penWidth));
    p.drawEllipse(ring);

    QPen arc(palette().color(QPalette::Highlight), penWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // Angles in 1/16 degree, counter-clockwise from 3 o'clock; the arc turns clockwise.
    p.drawArc(ring, (90 - angle_) * 16, -kSpinnerArcDegrees * 16);
}

void TGifResim::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // Reapplying here starts the timer once the spinner becomes visible; hideEvent stops it the
    // same way.
    if (spinner_) applyAnimation();
}

void TGifResim::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    if (spinner_) applyAnimation();
}

}  // namespace tarsel
