/*
 * Asks how a video export is to be written and keeps the controls in line with the chosen codec.
 * The constructor fills them from the page's settings, and from then on changes to the codec or
 * the kind of quality run showCodec(), which enables what applies, and then showProblem().
 * settings() reads mostly enabled controls, so showCodec() has to run before anything that relies
 * on it. problem() judges those settings, and its answer decides whether OK can be pressed.
 */
#include "widgets/VideoExportDialog.h"

#include "engine/configuration/SourceMembers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// How the codecs are offered: what they are and the files they make.
QString CodecText(const QString& i_Name)
{
    VideoCodec codec = VideoCodec::H264;
    // A name that FromName does not know is offered as PNG files; codec is not used then.
    if (!VideoCodecs::FromName(i_Name, &codec))
        return VideoExportDialog::tr("PNG files, a folder of frames per output");
    QString what;
    switch (codec) {
    case VideoCodec::H264: what = QStringLiteral("H.264"); break;
    case VideoCodec::Hevc: what = QStringLiteral("HEVC"); break;
    case VideoCodec::ProRes: what = QStringLiteral("ProRes 422 HQ"); break;
    case VideoCodec::ProRes4444: what = QStringLiteral("ProRes 4444"); break;
    case VideoCodec::Hap: what = QStringLiteral("HAP"); break;
    case VideoCodec::HapQ: what = QStringLiteral("HAP Q"); break;
    case VideoCodec::HapAlpha: what = QStringLiteral("HAP Alpha"); break;
    case VideoCodec::Ffv1: what = VideoExportDialog::tr("FFV1, lossless"); break;
    }
    return QStringLiteral("%1 (%2)").arg(what, QString::fromLatin1(VideoCodecs::Info(codec).extension).toUpper());
}

// A bit rate as the box shows it: "25M", "2500k" or bits per second.
QString BitRateText(qint64 i_BitRate)
{
    // No rate gives an empty box, which shows the placeholder. Otherwise the largest unit that
    // divides evenly is used, so nothing is rounded: 2500000 is no whole number of millions and
    // becomes "2500k", while 128500 stays as it is.
    if (i_BitRate <= 0)
        return QString();
    if (i_BitRate % 1000000 == 0)
        return QStringLiteral("%1M").arg(i_BitRate / 1000000);
    if (i_BitRate % 1000 == 0)
        return QStringLiteral("%1k").arg(i_BitRate / 1000);
    return QString::number(i_BitRate);
}

} // namespace

VideoExportDialog::VideoExportDialog(const VideoSettings& i_Settings, int i_AudioStreams, QWidget* i_Parent)
    : QDialog(i_Parent)
    , m_AudioStreams(i_AudioStreams)
{
    setWindowTitle(tr("Export video"));
    setObjectName(QStringLiteral("VideoExportDialog"));

    m_Codec = new QComboBox(this);
    m_Codec->setObjectName(QStringLiteral("comboBoxVideoCodec"));
    m_Codec->setToolTip(tr("The codec every output is written in; only those this FFmpeg can write are offered"));
    // The name is kept as the entry's data; codecName() and findData() go by it, never by the
    // translated text.
    for (const QString& name : VideoSettings::AvailableCodecNames())
        m_Codec->addItem(CodecText(name), name);

    m_ByCrf = new QRadioButton(tr("Quality (CRF)"), this);
    m_ByCrf->setObjectName(QStringLiteral("radioButtonVideoCrf"));
    m_Crf = new QSpinBox(this);
    m_Crf->setObjectName(QStringLiteral("spinBoxVideoCrf"));
    m_Crf->setRange(0, 51);
    m_Crf->setToolTip(tr("Constant rate factor: lower is better and larger; 18 looks like the source to most eyes"));
    m_ByBitRate = new QRadioButton(tr("Bit rate"), this);
    m_ByBitRate->setObjectName(QStringLiteral("radioButtonVideoBitRate"));
    m_BitRate = new QLineEdit(this);
    m_BitRate->setObjectName(QStringLiteral("lineEditVideoBitRate"));
    m_BitRate->setPlaceholderText(QStringLiteral("25M"));
    m_BitRate->setToolTip(tr("Bits per second of every output, or a number with k or M (25M, 8000k)"));
    m_Constant = new QCheckBox(tr("Constant (CBR)"), this);
    m_Constant->setObjectName(QStringLiteral("checkBoxVideoCbr"));
    m_Constant->setToolTip(tr("Hold the bit rate, for signage players that need it"));
    auto* byGroup = new QButtonGroup(this);
    byGroup->addButton(m_ByCrf);
    byGroup->addButton(m_ByBitRate);
    auto* crfRow = new QHBoxLayout;
    crfRow->addWidget(m_ByCrf);
    crfRow->addWidget(m_Crf);
    crfRow->addStretch();
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_ByBitRate);
    rateRow->addWidget(m_BitRate);
    rateRow->addWidget(m_Constant);
    auto* quality = new QVBoxLayout;
    quality->addLayout(crfRow);
    quality->addLayout(rateRow);

    m_Preset = new QComboBox(this);
    m_Preset->setObjectName(QStringLiteral("comboBoxVideoPreset"));
    m_Preset->setToolTip(tr("The encoder's speed: slower presets make smaller files of the same quality"));

    m_Gop = new QSpinBox(this);
    m_Gop->setObjectName(QStringLiteral("spinBoxVideoGop"));
    m_Gop->setRange(0, SourceMembers::kMaximumGop);
    // Shown in place of the minimum, 0, so a gop of 0 reads as one second.
    m_Gop->setSpecialValueText(tr("One second"));
    m_Gop->setSuffix(tr(" frames"));
    m_Gop->setToolTip(tr("Frames from one keyframe to the next, the same in every output"));

    m_Audio = new QComboBox(this);
    m_Audio->setObjectName(QStringLiteral("comboBoxVideoAudio"));
    // None has to stay the first entry: the code selects index 0 wherever no sound can be had. The
    // data are the modes as numbers, which settings() casts back.
    m_Audio->addItem(tr("None"), int(VideoAudio::Mode::None));
    m_Audio->addItem(tr("The first stream in every output"), int(VideoAudio::Mode::First));
    m_Audio->addItem(tr("All streams in every output"), int(VideoAudio::Mode::All));
    m_Audio->addItem(tr("The first stream in a file beside the outputs"), int(VideoAudio::Mode::File));

    m_Problem = new QLabel(this);
    m_Problem->setObjectName(QStringLiteral("labelVideoProblem"));
    m_Problem->setWordWrap(true);

    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(tr("Codec:"), m_Codec);
    form->addRow(tr("Quality:"), quality);
    form->addRow(tr("Preset:"), m_Preset);
    form->addRow(tr("Keyframe every:"), m_Gop);
    form->addRow(tr("Audio:"), m_Audio);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_Problem);
    layout->addWidget(m_Buttons);

    // The page's settings; a codec this FFmpeg lacks gives way to the first
    // it has.
    const int codec = m_Codec->findData(i_Settings.codec);
    // findData() gives -1 for a codec that is not offered. The connections are made further down,
    // so filling the controls here runs none of the slots.
    m_Codec->setCurrentIndex(qMax(0, codec));
    // Has to come before the page's values: it fills the preset list that findData() searches
    // below, and it puts in the codec's default CRF, which would otherwise overwrite the page's
    // own.
    showCodec();
    // With another codec standing in, the page's quality, preset and keyframe distance are left
    // out and the defaults remain. The sound is taken over either way.
    if (codec >= 0) {
        // A negative crf stands for the codec's default, which showCodec() has already set.
        if (i_Settings.crf >= 0)
            m_Crf->setValue(i_Settings.crf);
        (i_Settings.bitRate > 0 ? m_ByBitRate : m_ByCrf)->setChecked(true);
        m_BitRate->setText(BitRateText(i_Settings.bitRate));
        m_Constant->setChecked(i_Settings.constantBitRate);
        // A preset the list does not have falls back to entry 0, the encoder's default.
        m_Preset->setCurrentIndex(qMax(0, m_Preset->findData(i_Settings.preset)));
        m_Gop->setValue(i_Settings.gop);
    }
    m_Audio->setCurrentIndex(qMax(0, m_Audio->findData(int(i_Settings.audio))));
    if (m_AudioStreams == 0)
        m_Audio->setCurrentIndex(0);

    connect(m_Codec, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        showCodec();
        showProblem();
    });
    // Choosing one button unchecks the other, so both report and the slot runs twice; the second
    // run finds everything already in place.
    for (QRadioButton* button : {m_ByCrf, m_ByBitRate})
        connect(button, &QRadioButton::toggled, this, [this] {
            showCodec();
            showProblem();
        });
    connect(m_Crf, QOverload<int>::of(&QSpinBox::valueChanged), this, &VideoExportDialog::showProblem);
    connect(m_BitRate, &QLineEdit::textChanged, this, &VideoExportDialog::showProblem);
    connect(m_Constant, &QCheckBox::toggled, this, &VideoExportDialog::showProblem);
    connect(m_Preset, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &VideoExportDialog::showProblem);
    connect(m_Gop, QOverload<int>::of(&QSpinBox::valueChanged), this, &VideoExportDialog::showProblem);
    connect(m_Audio, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &VideoExportDialog::showProblem);
    // The choice between CRF and bit rate was made after the first call, so what is enabled has to
    // be worked out again before showProblem() reads the settings.
    showCodec();
    showProblem();
}

QString VideoExportDialog::codecName() const
{
    return m_Codec->currentData().toString();
}

// What the codec takes, enabled; its defaults where the page had none.
void VideoExportDialog::showCodec()
{
    VideoCodec codec = VideoCodec::H264;
    const bool video = VideoCodecs::FromName(codecName(), &codec);
    // For PNG files info stays null, which turns off every control that belongs to a codec.
    const VideoCodecInfo* info = video ? &VideoCodecs::Info(codec) : nullptr;
    const bool crf = info && info->quality;
    const bool bitRate = info && info->bitRate;
    // True only at the first call, before the page's settings have chosen a button.
    if (!m_ByCrf->isChecked() && !m_ByBitRate->isChecked())
        m_ByCrf->setChecked(true);
    // A codec with a bit rate but no CRF moves the choice over. Once connected, this enters
    // showCodec() again through toggled, but by then m_ByCrf is unchecked and it goes no deeper.
    if (!crf && m_ByCrf->isChecked() && bitRate)
        m_ByBitRate->setChecked(true);
    m_ByCrf->setEnabled(crf);
    m_Crf->setEnabled(crf && m_ByCrf->isChecked());
    m_ByBitRate->setEnabled(bitRate);
    m_BitRate->setEnabled(bitRate && m_ByBitRate->isChecked());
    m_Constant->setEnabled(bitRate && m_ByBitRate->isChecked());
    // The property holds the last codec whose default was put in. Switching between CRF and bit
    // rate therefore keeps the number the user set, while going to another codec with a CRF
    // replaces it.
    if (crf && m_Crf->property("codec").toString() != codecName()) {
        // Each codec's own default the first time it is shown.
        m_Crf->setProperty("codec", codecName());
        m_Crf->setValue(info->defaultCrf);
    }

    const QStringList presets = info ? VideoCodecs::Presets(codec) : QStringList();
    if (m_Preset->property("codec").toString() != codecName()) {
        m_Preset->setProperty("codec", codecName());
        // Clearing and refilling would otherwise report index changes and have showProblem() read
        // a half-filled list.
        const QSignalBlocker blocker(m_Preset);
        m_Preset->clear();
        if (!presets.isEmpty()) {
            // The empty data makes settings() hand on an empty preset, leaving the choice to the
            // encoder's default.
            m_Preset->addItem(tr("Default (%1)").arg(QLatin1String(info->defaultPreset)), QString());
            for (const QString& preset : presets)
                m_Preset->addItem(preset, preset);
        }
    }
    m_Preset->setEnabled(!presets.isEmpty());
    m_Gop->setEnabled(video);
    m_Audio->setEnabled(video && m_AudioStreams > 0);
    // A disabled box must not keep a mode, since settings() reads it without asking whether it is
    // enabled. Going to PNG files and back thus leaves None chosen.
    if (!m_Audio->isEnabled())
        m_Audio->setCurrentIndex(0);
    m_Audio->setToolTip(m_AudioStreams > 0 ? tr("The video's sound, copied where the container takes it")
                                           : tr("The video has no sound"));
}

// What is disabled for the codec keeps the value VideoSettings starts with, so a number left in a
// greyed box does not reach the export.
VideoSettings VideoExportDialog::settings() const
{
    VideoSettings settings;
    settings.codec = codecName();
    VideoCodec codec = VideoCodec::H264;
    if (!VideoCodecs::FromName(settings.codec, &codec))
        return settings; // PNG files take nothing else
    const VideoCodecInfo& info = VideoCodecs::Info(codec);
    // The default is not written down: were it 23, a box showing 23 would leave crf untouched and
    // 20 would store 20.
    if (m_Crf->isEnabled() && m_Crf->value() != info.defaultCrf)
        settings.crf = m_Crf->value();
    if (m_BitRate->isEnabled()) {
        // A rate that does not parse stands as -1, so that problem() tells it.
        qint64 rate = 0;
        settings.bitRate = VideoSettings::ParseBitRate(m_BitRate->text(), &rate) ? rate : -1;
        settings.constantBitRate = m_Constant->isChecked();
    }
    if (m_Preset->isEnabled())
        settings.preset = m_Preset->currentData().toString();
    settings.gop = m_Gop->value();
    settings.audio = VideoAudio::Mode(m_Audio->currentData().toInt());
    return settings;
}

QString VideoExportDialog::problem() const
{
    const VideoSettings chosen = settings();
    // Told here because the settings hold only -1 by now, while the box still has the text to
    // quote. Other complaints come from the settings themselves.
    if (chosen.bitRate < 0)
        return tr("The bit rate \"%1\" is not one NV Slicora takes: give bits per second, or a number with k or M "
                  "(25M, 8000k).")
            .arg(m_BitRate->text());
    return chosen.problem();
}

void VideoExportDialog::showProblem()
{
    // The local variable hides the method of the same name, hence this->. Disabling OK is what
    // keeps settings with a problem from being accepted.
    const QString problem = this->problem();
    m_Problem->setText(problem);
    m_Problem->setVisible(!problem.isEmpty());
    m_Buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}
