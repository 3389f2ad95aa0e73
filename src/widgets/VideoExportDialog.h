#pragma once

#include "engine/video/VideoSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "Export video...": how the outputs are written, asked of the user with the
// page's own settings first. Only the codecs this FFmpeg can write are
// offered, and only what the codec chosen takes can be set: quality as a CRF
// or a bit rate (held constant with CBR), the encoder's preset, the frames
// from one keyframe to the next, the sound.
class VideoExportDialog : public QDialog
{
    Q_OBJECT

public:
    // i_AudioStreams: the sound streams the video has; without any, no sound
    // can be asked for.
    VideoExportDialog(const VideoSettings& i_Settings, int i_AudioStreams, QWidget* i_Parent = nullptr);

    // The settings as the controls hold them.
    VideoSettings settings() const;
    // Why they cannot be used, or an empty string; OK is disabled meanwhile.
    QString problem() const;

private:
    void showCodec();
    void showProblem();
    QString codecName() const;

    int m_AudioStreams;
    QComboBox* m_Codec = nullptr;
    QRadioButton* m_ByCrf = nullptr;
    QSpinBox* m_Crf = nullptr;
    QRadioButton* m_ByBitRate = nullptr;
    QLineEdit* m_BitRate = nullptr;
    QCheckBox* m_Constant = nullptr;
    QComboBox* m_Preset = nullptr;
    QSpinBox* m_Gop = nullptr;
    QComboBox* m_Audio = nullptr;
    QLabel* m_Problem = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
};
