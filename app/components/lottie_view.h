#pragma once
// Plays a Lottie JSON animation in a loop at a fixed size.

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace rlottie {
class Animation;
}

class LottieView : public QWidget {
    Q_OBJECT
public:
    LottieView(const QString& file, QSize size, QWidget* parent = nullptr);
    ~LottieView() override;

    bool isLoaded() const { return animation_ != nullptr; }
    bool isPlaying() const { return timer_.isActive(); }
    std::size_t frameCount() const;
    std::size_t currentFrame() const { return frame_; }
    // Shows one frame (screenshots, tests).
    void showFrame(std::size_t frame);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void advance();
    void render();

    std::unique_ptr<rlottie::Animation> animation_;
    QImage image_;
    QTimer timer_;
    std::size_t frame_ = 0;
};
