#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QSlider;
namespace PageVideo {
struct Clip;
}

// Under a page's source view while it shows a frame of a clip: a slider over
// the clip's frames and the chosen frame's time and number. Hidden otherwise.
class VideoFrameBar : public QWidget
{
    Q_OBJECT

public:
    explicit VideoFrameBar(QWidget* i_Parent = nullptr);

    // The clip shown at frame i_Frame, or none (hidden).
    void showClip(const std::shared_ptr<const PageVideo::Clip>& i_Clip, qint64 i_Frame);
    // The frame chosen; -1 without a clip.
    qint64 frame() const;
    // Under the slider instead of the frame's time, until the next frame is
    // chosen: why the frame chosen cannot be shown.
    void showProblem(const QString& i_Problem);

    QSlider* slider() const { return m_Slider; }
    QLabel* label() const { return m_Label; }

signals:
    // The user chose another frame.
    void frameChosen(qint64 i_Frame);

private:
    void showFrameText();

    std::shared_ptr<const PageVideo::Clip> m_Clip;
    QSlider* m_Slider = nullptr;
    QLabel* m_Label = nullptr;
};
