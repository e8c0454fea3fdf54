#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace qm {

class LottieAnimation;

// A vector animation from the app's assets ("animations/team.json"), drawn
// `height` high and scaled to fit; an animation of more than one frame
// repeats while it is on screen. While it loads, and when the asset is
// missing, unreadable or not an animation the player can read, the fallback
// shows instead: a circle 132 across in surface-alt with the fallback view
// centred in it. It never shows an error.
// No Q_OBJECT: the moc unit of the library is linked into every binary, and
// only binaries that show an illustration need the vector player.
class HeroIllustration : public QWidget {
public:
    enum class Status { pending, playing, fallback };

    static constexpr qreal kHeight = 160;
    static constexpr qreal kCircle = 132;
    static inline const QString kTeam = QStringLiteral("animations/team.json");
    static inline const QString kSuccess = QStringLiteral("animations/success.json");

    HeroIllustration(const QString& asset, QWidget* fallback, qreal height = kHeight, QWidget* parent = nullptr);
    ~HeroIllustration() override;

    QString asset() const { return m_asset; }
    // Starts a new load; a load of the old path that finishes later is not shown.
    void setAsset(const QString& asset);
    Status status() const { return m_status; }
    bool showsFallback() const { return m_status != Status::playing; }
    QWidget* fallback() const { return m_fallback; }
    int frame() const { return m_frame; }
    int frameCount() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad();
    void loaded(int generation, std::optional<QByteArray> bytes);
    void setStatus(Status status);
    void placeFallback();

    QString m_asset;
    qreal m_height;
    QWidget* m_fallback;
    Status m_status = Status::pending;
    bool m_started = false;
    int m_generation = 0;
    int m_frame = 0;
    std::unique_ptr<LottieAnimation> m_animation;
    QVariantAnimation m_clock;
};

} // namespace qm
