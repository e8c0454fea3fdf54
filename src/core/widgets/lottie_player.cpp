/*
 * Turns Lottie JSON into an animation object and draws single frames of it into transparent images
 * through rlottie. fromData() refuses unusable input with null, so the other methods use the
 * animation without checking it.
 */
#include "core/widgets/lottie_player.h"

#include <rlottie.h>

#include <QCryptographicHash>

#include <algorithm>

namespace qm {

std::unique_ptr<LottieAnimation> LottieAnimation::fromData(const QByteArray& json)
{
    if (json.isEmpty())
        return nullptr;
    // The player caches by key; no caching, so a changed file is read anew.
    const std::string key = QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex().toStdString();
    auto animation = rlottie::Animation::loadFromData(json.toStdString(), key, "", false);
    if (!animation || animation->totalFrame() == 0)
        return nullptr;
    size_t w = 0;
    size_t h = 0;
    animation->size(w, h);
    if (w == 0 || h == 0)
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<LottieAnimation>(new LottieAnimation(std::move(animation)));
}

LottieAnimation::LottieAnimation(std::unique_ptr<rlottie::Animation> animation) : m_animation(std::move(animation)) {}

// Defaulted here, where rlottie::Animation is a complete type; the header only declares it, and
// the unique_ptr needs the full type to delete it.
LottieAnimation::~LottieAnimation() = default;

int LottieAnimation::frameCount() const
{
    return int(m_animation->totalFrame());
}

double LottieAnimation::frameRate() const
{
    return m_animation->frameRate();
}

QSize LottieAnimation::size() const
{
    size_t w = 0;
    size_t h = 0;
    m_animation->size(w, h);
    return QSize(int(w), int(h));
}

QImage LottieAnimation::render(int frame, QSize pixels) const
{
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(pixels.width()),
                             size_t(pixels.height()), size_t(image.bytesPerLine()));
    // Frames out of range are clamped: with 60 frames, 75 draws frame 59 and -1 draws frame 0.
    m_animation->renderSync(size_t(std::clamp(frame, 0, std::max(0, frameCount() - 1))), surface, true);
    return image;
}

} // namespace qm
