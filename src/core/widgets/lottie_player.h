#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

namespace rlottie {
class Animation;
}

namespace qm {

// One vector animation read from its JSON bytes, drawn frame by frame.
class LottieAnimation {
public:
    // None when the bytes are not an animation the player can read.
    static std::unique_ptr<LottieAnimation> fromData(const QByteArray& json);
    ~LottieAnimation();

    int frameCount() const;
    double frameRate() const;
    // The animation's own size.
    QSize size() const;
    // The frame drawn into an image of the given pixel size, kept in
    // proportion and centred.
    QImage render(int frame, QSize pixels) const;

private:
    explicit LottieAnimation(std::unique_ptr<rlottie::Animation> animation);
    std::unique_ptr<rlottie::Animation> m_animation;
};

} // namespace qm
