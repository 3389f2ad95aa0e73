/*
 * Lets the user pick a frame of a clip with a slider and shows that frame's text or a problem
 * below it. Moves of the slider go out as frameChosen, while showClip() sets it silently; the clip
 * is held for as long as it is shown.
 */
#include "widgets/VideoFrameBar.h"

#include "widgets/PageVideo.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

VideoFrameBar::VideoFrameBar(QWidget* i_Parent)
    : QWidget(i_Parent)
    , m_Slider(new QSlider(Qt::Horizontal, this))
    , m_Label(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_Slider);
    layout->addWidget(m_Label);
    m_Slider->setObjectName(QStringLiteral("sliderVideoFrame"));
    m_Label->setObjectName(QStringLiteral("labelVideoFrame"));
    m_Label->setAlignment(Qt::AlignCenter);
    m_Label->setWordWrap(true);
    m_Slider->setToolTip(tr("The frame of the video shown and cut on the wall"));
    // Every position the slider passes asks for its frame; the newest wins.
    m_Slider->setTracking(true);
    // The text is set before the signal goes out, so a receiver that answers with showProblem()
    // has the last word.
    connect(m_Slider, &QSlider::valueChanged, this, [this](int i_Value) {
        showFrameText();
        emit frameChosen(i_Value);
    });
    hide();
}

void VideoFrameBar::showClip(const std::shared_ptr<const PageVideo::Clip>& i_Clip, qint64 i_Frame)
{
    m_Clip = i_Clip;
    setVisible(m_Clip != nullptr);
    if (!m_Clip)
        return;
    // Setting range and value would otherwise emit frameChosen as if the user had moved the
    // slider, so the text is refreshed by hand below.
    const QSignalBlocker blocker(m_Slider);
    // Frames past the slider's range are beyond any clip a page can hold.
    m_Slider->setRange(0, int(qBound<qint64>(0, m_Clip->frameCount - 1, std::numeric_limits<int>::max())));
    m_Slider->setSingleStep(1);
    // About one second of frames: a rate of 29.97 gives 30, and slow clips still move by 1.
    m_Slider->setPageStep(qMax(1, int(std::lround(m_Clip->probe.rate.value()))));
    m_Slider->setValue(int(i_Frame));
    showFrameText();
}

qint64 VideoFrameBar::frame() const
{
    return m_Clip ? m_Slider->value() : -1;
}

void VideoFrameBar::showProblem(const QString& i_Problem)
{
    m_Label->setText(i_Problem);
    m_Label->setToolTip(i_Problem);
}

void VideoFrameBar::showFrameText()
{
    if (!m_Clip)
        return;
    m_Label->setText(PageVideo::FrameText(*m_Clip, m_Slider->value()));
    // Clears what showProblem() left there.
    m_Label->setToolTip(QString());
}
