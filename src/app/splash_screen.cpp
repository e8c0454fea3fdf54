#include "app/splash_screen.h"

#include "core/routing/app_routes.h"

#include "app/after_first_frame.h"
#include "app/bootstrap.h"
#include "core/routing/app_navigation.h"
#include "core/services/settings_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_shadows.h"
#include "core/theme/media_settings.h"
#include "core/theme/palette_context.h"

#include "qm/router.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr QSize kCardSize(260, 340);
constexpr qreal kCardRadius = 28;
// The card's shadow at the end of the flip; on the way it grows with the flip.
constexpr qreal kShadowBlur = 32;
constexpr qreal kShadowDrop = 12;
constexpr qreal kShadowOpacity = 0.1;

// How far a shadow of the given blur reaches past its rectangle: three
// sigma, with the kit's sigma for a blur radius.
qreal shadowReach(qreal blur)
{
    return blur > 0 ? 3 * (blur * 0.57735 + 0.5) : 0;
}

QColor splashBackground()
{
    return AppPalette::light().background; // the same under the dark theme
}

QColor muted()
{
    return AppPalette::light().inkMuted;
}

// A cubic ease through (0, 0), (x1, y1), (x2, y2), (1, 1): the y of the
// curve at the given x, found by bisection on the curve's parameter.
struct Cubic {
    qreal x1, y1, x2, y2;

    static qreal at(qreal a, qreal b, qreal m)
    {
        return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
    }
    qreal transform(qreal x) const
    {
        qreal low = 0;
        qreal high = 1;
        for (int i = 0; i < 40; ++i) {
            const qreal mid = (low + high) / 2;
            if (at(x1, x2, mid) < x)
                low = mid;
            else
                high = mid;
        }
        return at(y1, y2, (low + high) / 2);
    }
};

// The curve's value over the part [begin, end] of the animation.
qreal interval(qreal t, qreal begin, qreal end, const Cubic& curve)
{
    const qreal local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    if (local <= 0 || local >= 1)
        return local;
    return curve.transform(local);
}

// The wordmark: QUILL over MERE, then a short bar, centred in the card.
void paintWordmark(QPainter& painter, const QRectF& card, const TextStyle& headline)
{
    painter.save();
    // The card is white in both themes, so the wordmark keeps the light ink.
    const QColor ink = AppPalette::light().ink;
    const TextStyle style = headline.withWeight(700).withLetterSpacing(2).withHeight(1.2);
    const QFont font = style.font();
    const qreal line = style.lineHeight();
    const qreal total = 2 * line + 16 + 3;
    qreal y = card.center().y() - total / 2;
    painter.setFont(font);
    painter.setPen(ink);
    for (const QString& word : {QStringLiteral("QUILL"), QStringLiteral("MERE")}) {
        painter.drawText(QRectF(card.left(), y, card.width(), line), Qt::AlignCenter, word);
        y += line;
    }
    y += 16;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(card.center().x() - 20, y, 40, 3), 1.5, 1.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bar, ink);
    painter.restore();
}

QImage transparentImage(QSizeF logical, qreal dpr)
{
    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// The card's pictures, made once per pixel ratio and headline font: the
// shadow blurred once at its end size, which each frame scales and fades
// (blurring on every frame cost about 10 ms), the bare card, and the card
// with its wordmark, which fades in over the bare one. Each frame is put
// together flat in one picture, which is then turned in one perspective
// drawing, the costly kind.
struct SplashScreen::CardArt {
    qreal dpr = 0;
    QFont font;
    // Room around the card for the whole shadow, its drop included.
    qreal margin = std::ceil(shadowReach(kShadowBlur)) + kShadowDrop;
    QImage shadow;
    QImage face;
    QImage faceWithWordmark;
    QImage frame;

    CardArt(qreal pixelRatio, const TextStyle& headline) : dpr(pixelRatio), font(headline.font())
    {
        const QRectF card(QPointF(0, 0), QSizeF(kCardSize));
        const qreal reach = std::ceil(shadowReach(kShadowBlur));
        shadow = transparentImage(card.size() + QSizeF(2 * reach, 2 * reach), dpr);
        {
            QPainter painter(&shadow);
            const QColor ink = AppColors::withOpacity(AppPalette::light().ink, kShadowOpacity);
            paintShadow(painter, card.translated(reach, reach), kCardRadius, Shadow{ink, QPointF(0, 0), kShadowBlur});
        }
        face = transparentImage(card.size(), dpr);
        {
            QPainter painter(&face);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath outline;
            outline.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
            painter.fillPath(outline, Qt::white);
            painter.setPen(QPen(AppPalette::light().border, 1));
            painter.drawPath(outline);
        }
        faceWithWordmark = face;
        {
            QPainter painter(&faceWithWordmark);
            painter.setRenderHint(QPainter::Antialiasing);
            paintWordmark(painter, card, headline);
        }
        frame = transparentImage(card.size() + QSizeF(2 * margin, 2 * margin), dpr);
    }

    bool fits(qreal pixelRatio, const TextStyle& headline) const
    {
        return dpr == pixelRatio && font == headline.font();
    }

    // The card facing the viewer at flip progress p with the wordmark at
    // opacity o, the card's top left corner at (margin, margin).
    const QImage& compose(qreal p, qreal o)
    {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF card(QPointF(margin, margin), QSizeF(kCardSize));
        // The shadow of blur 32p, drop 12p and opacity 0.1p: the end shadow
        // shrunk to the reach of the smaller blur and faded.
        const qreal reach = shadowReach(kShadowBlur * p);
        painter.setOpacity(p);
        painter.drawImage(card.adjusted(-reach, -reach, reach, reach).translated(0, kShadowDrop * p), shadow);
        painter.setOpacity(1.0);
        painter.drawImage(card.topLeft(), face);
        if (p >= 0.5 && o > 0) {
            painter.setOpacity(o);
            painter.drawImage(card.topLeft(), faceWithWordmark);
        }
        return frame;
    }
};

qreal SplashScreen::flipAt(qreal t)
{
    static constexpr Cubic easeInOutCubic{0.645, 0.045, 0.355, 1.0};
    return interval(t, 0.15, 0.75, easeInOutCubic);
}

qreal SplashScreen::logoFadeAt(qreal t)
{
    static constexpr Cubic easeOut{0.0, 0.0, 0.58, 1.0};
    return interval(t, 0.6, 1.0, easeOut);
}

SplashScreen::SplashScreen(qm::ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("splash_screen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 0, 24, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);

    m_cardSlot = new QWidget(this);
    m_cardSlot->setObjectName(QStringLiteral("splash_card"));
    m_cardSlot->setFixedSize(kCardSize);
    m_column->addWidget(m_cardSlot, 0, Qt::AlignHCenter);
    m_column->addSpacing(24);
    // The tagline goes here, and the failure line below the stretch, once
    // the first frame is painted (showTexts).
    m_column->addStretch(1);
    m_column->addSpacing(32);
    // The bootstrap starts once the first frame is on screen (showEvent).
}

SplashScreen::~SplashScreen() = default;

bool SplashScreen::failureLineShown() const
{
    return m_failure && m_failure->text() == kFailureLine;
}

void SplashScreen::render(qm::WidgetRef& ref)
{
    // The WidgetRef's own first render runs straight after this page is made,
    // before the window's first paint: watching the bootstrap there would
    // open the boxes before the first frame.
    if (!m_bootstrapStarted)
        return;
    const auto bootstrap = ref.watch(bootstrapProvider);
    // Shown whenever the state carries a failure, also while a retry is pending.
    showTexts();
    m_failure->setText(bootstrap.hasError() ? kFailureLine : QString());
    ref.listen(bootstrapProvider, [this](const qm::AsyncValue<qm::Unit>&) { maybeNavigate(); });
}

void SplashScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_afterFirstFrameAdded)
        return;
    m_afterFirstFrameAdded = true;
    // The window's first frame is the splash's background alone; its texts
    // and then the bootstrap follow, after the fonts are in.
    AfterFirstFrame& hook = AfterFirstFrame::of(this);
    QPointer<SplashScreen> self(this);
    hook.add(AfterFirstFrame::Step::texts, [self] {
        if (self)
            self->showTexts();
    });
    hook.add(AfterFirstFrame::Step::bootstrap, [self] {
        if (self)
            self->startBootstrap();
    });
}

void SplashScreen::showTexts()
{
    if (m_tagline)
        return;
    // Made only now: a label's first text wakes the accessibility bridge and
    // its colour the style sheet machinery, which the first frame (the
    // background alone) does not need.
    const AppTheme& theme = PaletteContext::theme(this);
    const QString color = QStringLiteral("color: %1;").arg(muted().name());
    m_tagline = new QLabel(kTagline, this);
    m_tagline->setObjectName(QStringLiteral("splash_tagline"));
    m_tagline->setTextFormat(Qt::PlainText);
    m_tagline->setAlignment(Qt::AlignCenter);
    m_tagline->setWordWrap(true);
    m_tagline->setFont(theme.textTheme.bodyMedium.font());
    m_tagline->setStyleSheet(color);
    m_taglineOpacity = new QGraphicsOpacityEffect(m_tagline);
    m_taglineOpacity->setOpacity(logoFadeAt(m_value));
    m_tagline->setGraphicsEffect(m_taglineOpacity);
    m_column->insertWidget(3, m_tagline);

    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("splash_failure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setFixedHeight(32);
    m_failure->setFont(theme.textTheme.bodySmall.font());
    m_failure->setStyleSheet(color);
    m_column->insertWidget(5, m_failure);
    m_tagline->show();
    m_failure->show();
}

void SplashScreen::startBootstrap()
{
    // This render watches the bootstrap, which starts it: the boxes are
    // opened only now, so the first frame never waits for the store.
    m_bootstrapStarted = true;
    m_ref.renderNow();
    m_animationStart = m_container->scheduler().after(std::chrono::milliseconds(0), [this] { startAnimation(); });
}

bool SplashScreen::prefersReducedMotion() const
{
    if (m_container->read(mediaSettingsProvider).disableAnimations)
        return true;
    return m_container->read(appSettingsProvider).reducedMotion;
}

void SplashScreen::startAnimation()
{
    if (prefersReducedMotion()) {
        setValue(1.0);
        m_animationDone = true;
        maybeNavigate();
        return;
    }
    m_ticks = 0;
    m_tick = m_container->scheduler().every(kFrame, [this] {
        ++m_ticks;
        setValue(std::min(1.0, m_ticks * qreal(kFrame.count()) / qreal(kDuration.count())));
    });
    m_done = m_container->scheduler().after(kDuration, [this] { onCompleted(); });
}

void SplashScreen::onCompleted()
{
    m_tick.cancel();
    setValue(1.0);
    m_animationDone = true;
    maybeNavigate();
}

void SplashScreen::setValue(qreal t)
{
    m_value = t;
    if (m_taglineOpacity)
        m_taglineOpacity->setOpacity(logoFadeAt(t));
    m_cardSlot->setAccessibleName(flipAt(t) >= 0.5 ? QStringLiteral("QUILLMERE") : QString());
    update();
}

void SplashScreen::maybeNavigate()
{
    if (m_navigated || !m_animationDone)
        return;
    qm::Router* router = AppNavigation::routerFor(this);
    if (!router)
        return;
    if (m_container->read(bootstrapProvider).isLoading())
        return;
    m_navigated = true;
    // Finished or failed alike: the rest of the app runs with what loaded.
    const bool firstLaunchDone = m_container->read(appSettingsProvider).firstLaunchDone;
    router->go(firstLaunchDone ? AppRoutes::home : AppRoutes::onboarding);
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), splashBackground());
    const qreal p = flipAt(m_value);
    if (p <= 0.001)
        return; // edge-on: nothing to see
    // The painter's device, not the widget's screen: the gallery paints
    // into pictures of other ratios.
    const qreal dpr = painter.device()->devicePixelRatioF();
    const TextStyle& headline = PaletteContext::theme(this).textTheme.headlineSmall;
    if (!m_art || !m_art->fits(dpr, headline))
        m_art = std::make_unique<CardArt>(dpr, headline);

    const QImage& image = m_art->compose(p, std::clamp(logoFadeAt(m_value), 0.0, 1.0));
    const QRectF slot = m_cardSlot->geometry();
    // A true perspective turn about the card's vertical centre line: edge-on
    // at p = 0, facing the viewer at p = 1.
    const qreal angle = (1.0 - p) * 90.0;
    QTransform transform;
    transform.translate(slot.center().x(), slot.center().y());
    transform.rotate(angle, Qt::YAxis);
    transform.translate(-(kCardSize.width() / 2.0 + m_art->margin), -(kCardSize.height() / 2.0 + m_art->margin));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace qm
