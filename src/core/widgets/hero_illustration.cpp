/*
 * Draws a vector animation, or a plain disc behind a fallback widget while there is none to draw.
 * The first show starts a coroutine that reads the asset; its bytes end in loaded(), which parses
 * them and settles the status. That status decides both what paintEvent draws and whether the
 * fallback child is visible. A clock running from 0 to 1 is turned into a frame number, and the
 * number into a repaint.
 */
#include "core/widgets/hero_illustration.h"

#include "core/theme/palette_context.h"
#include "core/widgets/asset_bundle.h"
#include "core/widgets/lottie_player.h"

#include "qm/errors.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace qm {

HeroIllustration::HeroIllustration(const QString& asset, QWidget* fallback, qreal height, QWidget* parent)
    : QWidget(parent), m_asset(asset), m_height(height), m_fallback(fallback)
{
    setObjectName(QStringLiteral("hero_illustration"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
    if (m_fallback) {
        // From here the fallback is a child, so Qt deletes it with this widget; the plain pointer
        // kept beside it owns nothing.
        m_fallback->setParent(this);
        m_fallback->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_clock.setStartValue(0.0);
    m_clock.setEndValue(1.0);
    m_clock.setLoopCount(-1);
    connect(&m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!m_animation)
            return;
        const int frames = m_animation->frameCount();
        // The clock reaches 1.0 itself, which would index one past the end: with 60 frames 0.5
        // gives 30, but 1.0 gives 60 and is held at 59.
        const int frame = std::min(frames - 1, int(value.toReal() * frames));
        if (frame != m_frame) {
            m_frame = frame;
            update();
        }
    });
    placeFallback();
}

// Defined here because the header only forward-declares LottieAnimation, and unique_ptr needs the
// complete type to delete it.
HeroIllustration::~HeroIllustration() = default;

int HeroIllustration::frameCount() const
{
    return m_animation ? m_animation->frameCount() : 0;
}

void HeroIllustration::setAsset(const QString& asset)
{
    if (asset == m_asset)
        return;
    m_asset = asset;
    // Before the first show only the path is stored; showEvent loads whichever path is current by
    // then.
    if (m_started)
        startLoad();
}

QSize HeroIllustration::sizeHint() const
{
    return QSize(int(kCircle), int(std::ceil(m_height)));
}

void HeroIllustration::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        startLoad();
    } else if (m_status == Status::playing && frameCount() > 1) {
        m_clock.start();
    }
}

void HeroIllustration::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_clock.stop();
}

void HeroIllustration::startLoad()
{
    const int generation = ++m_generation;
    m_clock.stop();
    m_animation.reset();
    setStatus(Status::pending);
    // The lambda captures nothing and takes parameters instead: the coroutine's frame keeps copies
    // of those, while captures would die with the temporary lambda at the first suspension.
    [](QPointer<HeroIllustration> self, QString asset, int generation) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await AssetBundle::load(asset);
        } catch (...) {
            // The bytes stay empty after a failure, so loaded() still runs and settles on the
            // fallback.
            qDebug().noquote() << "illustration load failed:" << qm::errorText(std::current_exception());
        }
        if (self)
            self->loaded(generation, std::move(bytes));
    }(QPointer<HeroIllustration>(this), m_asset, generation);
}

void HeroIllustration::loaded(int generation, std::optional<QByteArray> bytes)
{
    // A load for a path that was replaced meanwhile is not shown.
    if (generation != m_generation)
        return;
    if (bytes && !bytes->isEmpty())
        m_animation = LottieAnimation::fromData(*bytes);
    if (!m_animation) {
        setStatus(Status::fallback);
        return;
    }
    m_frame = 0;
    setStatus(Status::playing);
    if (m_animation->frameCount() > 1 && isVisible()) {
        const double rate = m_animation->frameRate() > 0 ? m_animation->frameRate() : 30;
        // One pass of the clock plays every frame at the file's own rate: 90 frames at 30 a second
        // take 3000 ms.
        m_clock.setDuration(std::max(1, int(std::lround(1000.0 * m_animation->frameCount() / rate))));
        m_clock.start();
    }
    update();
}

void HeroIllustration::setStatus(Status status)
{
    m_status = status;
    if (m_fallback)
        m_fallback->setVisible(status != Status::playing);
    update();
}

void HeroIllustration::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFallback();
}

void HeroIllustration::placeFallback()
{
    if (!m_fallback)
        return;
    const QSize hint = m_fallback->sizeHint().boundedTo(QSize(int(kCircle), int(kCircle)));
    m_fallback->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void HeroIllustration::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_status != Status::playing || !m_animation) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaletteContext::palette(this).surfaceAlt);
        painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), kCircle / 2, kCircle / 2);
        return;
    }
    const QSizeF own = m_animation->size();
    // The smaller ratio keeps the whole picture inside: 400 x 200 in a widget 300 wide and 160
    // high gives min(0.75, 0.8), so 300 x 150.
    const qreal scale = std::min(width() / own.width(), m_height / own.height());
    const QSizeF drawn = own * scale;
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
    const qreal dpr = devicePixelRatioF();
    // Rendered in device pixels and then tagged with the ratio, the image stays sharp yet is drawn
    // at its logical size: 200 x 100 at ratio 2 is rendered as 400 x 200.
    QImage frame = m_animation->render(m_frame, (drawn * dpr).toSize());
    frame.setDevicePixelRatio(dpr);
    painter.drawImage(target.topLeft(), frame);
}

} // namespace qm
