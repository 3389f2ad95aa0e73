// The video settings and the page's source as a configuration keeps them:
// new members, absent from every older file and written only while in use,
// typed as each page types its members.
#include "engine/configuration/ConfigurationFile.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/covering/CoveringConfiguration.h"

#include <QJsonObject>
#include <QtTest>

// Puts page sources and video settings through their JSON form and back, and checks the texts and
// numbers the settings give for user input. A slot whose name ends in _data fills a table, and Qt
// Test runs the slot of the same name once for each row. Write adds a page's members to a root
// object and Read takes them out again; the covering page has them at the top level, the canvas
// inside the object CanvasPage. The remaining slots call VideoSettings alone, for problem() and
// ParseBitRate. The metatype declarations let these types be table columns.
Q_DECLARE_METATYPE(SourceMembers::Page)
Q_DECLARE_METATYPE(SourceMembers::Members)
Q_DECLARE_METATYPE(VideoSettings)

namespace {

// Sets members that can be in use together. The CRF stays at its default because problem() refuses
// a CRF beside a bit rate.
SourceMembers::Members Everything()
{
    SourceMembers::Members members;
    members.source.kind = PageSource::Kind::Video;
    members.video.codec = QStringLiteral("hevc");
    members.video.bitRate = 40000000;
    members.video.constantBitRate = true;
    members.video.preset = QStringLiteral("slow");
    members.video.gop = 50;
    members.video.audio = VideoAudio::Mode::All;
    return members;
}

} // namespace

class TestEngineVideoSettings : public QObject
{
    Q_OBJECT

private slots:
    // A set-up without a moving source and with the default settings
    // writes nothing new, not even an empty canvas object.
    void defaultsWriteNothing_data()
    {
        QTest::addColumn<SourceMembers::Page>("page");
        QTest::newRow("covering") << SourceMembers::Page::Covering;
        QTest::newRow("canvas") << SourceMembers::Page::Canvas;
    }
    void defaultsWriteNothing()
    {
        QFETCH(SourceMembers::Page, page);
        QJsonObject root;
        // The root starts with a real covering set-up, so the comparison is with what such a
        // configuration holds before SourceMembers adds to it.
        Covering::WriteConfiguration(Covering::Setup(), root);
        const QByteArray before = ConfigurationFile::Serialize(root);
        SourceMembers::Write(page, SourceMembers::Members(), root);
        // Comparing the serialized bytes also catches an empty CanvasPage object, which Read alone
        // would not show.
        QCOMPARE(ConfigurationFile::Serialize(root), before);
        QCOMPARE(SourceMembers::Read(page, root), SourceMembers::Members());
    }

    void membersComeBack_data()
    {
        QTest::addColumn<SourceMembers::Page>("page");
        QTest::addColumn<SourceMembers::Members>("members");
        SourceMembers::Members sequence;
        sequence.source.kind = PageSource::Kind::Sequence;
        sequence.source.sequence = QStringLiteral("/shows/shots/shot_%05d.png");
        sequence.video.codec = QStringLiteral("png");
        SourceMembers::Members quality;
        quality.video.codec = QStringLiteral("prores4444");
        // A CRF of 0 has to come back as 0 and not be dropped as though none were given.
        quality.video.crf = 0;
        quality.video.audio = VideoAudio::Mode::File;
        // Both pages get the same three sets, so a member that one page handles and the other
        // forgets fails under that page's row name.
        for (const auto page : {SourceMembers::Page::Covering, SourceMembers::Page::Canvas}) {
            const char* name = page == SourceMembers::Page::Covering ? "covering" : "canvas";
            QTest::newRow(qPrintable(QStringLiteral("%1 video").arg(name))) << page << Everything();
            QTest::newRow(qPrintable(QStringLiteral("%1 sequence").arg(name))) << page << sequence;
            QTest::newRow(qPrintable(QStringLiteral("%1 CRF 0").arg(name))) << page << quality;
        }
    }
    void membersComeBack()
    {
        QFETCH(SourceMembers::Page, page);
        QFETCH(SourceMembers::Members, members);
        QJsonObject root;
        SourceMembers::Write(page, members, root);
        // Through the file's text, as a saved set-up comes back.
        const QJsonObject read = ConfigurationFile::ParseRoot(ConfigurationFile::Serialize(root));
        QCOMPARE(SourceMembers::Read(page, read), members);
        // The other page has none of them.
        const auto other = page == SourceMembers::Page::Covering ? SourceMembers::Page::Canvas
                                                                  : SourceMembers::Page::Covering;
        // Catches members written at the wrong level: covering members must not show up under
        // CanvasPage, nor canvas members at the top level.
        QCOMPARE(SourceMembers::Read(other, read), SourceMembers::Members());
    }

    // Each page's own types: the covering page's strings, the canvas's
    // JSON numbers and truth values.
    void typedAsThePage()
    {
        QJsonObject root;
        SourceMembers::Write(SourceMembers::Page::Covering, Everything(), root);
        // Both pages go into one root, so the second write must leave the first page's members as
        // they are.
        SourceMembers::Write(SourceMembers::Page::Canvas, Everything(), root);
        // The bit rate 40000000 becomes the text "40000000" here and the truth value becomes "1".
        const QJsonObject covering{{"SourceKind", "video"},   {"VideoCodec", "hevc"},
                                   {"VideoBitRate", "40000000"}, {"VideoConstantBitRate", "1"},
                                   {"VideoPreset", "slow"},   {"VideoKeyframeInterval", "50"},
                                   {"VideoAudio", "all"}};
        QJsonObject canvas{{"SourceKind", "video"},  {"VideoCodec", "hevc"},        {"VideoBitRate", 40000000},
                           {"VideoConstantBitRate", true}, {"VideoPreset", "slow"}, {"VideoKeyframeInterval", 50},
                           {"VideoAudio", "all"}};
        QJsonObject expected = covering;
        expected.insert(QStringLiteral("CanvasPage"), canvas);
        // The whole root is compared, so an extra member fails too. Neither page has VideoCrf or
        // SequencePath, since Everything() leaves both at their defaults.
        QCOMPARE(root, expected);
    }

    // A value the setting does not take reads as its default; a codec's
    // name is kept, for the export to say whether this FFmpeg has it.
    void valuesOutOfRangeReadAsDefaults_data()
    {
        QTest::addColumn<QJsonObject>("covering");
        QTest::addColumn<VideoSettings>("expected");
        VideoSettings defaults;
        QTest::newRow("CRF not a number") << QJsonObject{{"VideoCrf", "good"}} << defaults;
        QTest::newRow("CRF above 51") << QJsonObject{{"VideoCrf", "52"}} << defaults;
        // 20 would do as a CRF, but the covering page keeps strings, so a JSON number there is not
        // read.
        QTest::newRow("CRF a JSON number") << QJsonObject{{"VideoCrf", 20}} << defaults;
        QTest::newRow("bit rate below 10 kbit/s") << QJsonObject{{"VideoBitRate", "9999"}} << defaults;
        QTest::newRow("keyframe interval 0") << QJsonObject{{"VideoKeyframeInterval", "0"}} << defaults;
        QTest::newRow("keyframe interval too long") << QJsonObject{{"VideoKeyframeInterval", "100001"}} << defaults;
        QTest::newRow("audio mode unknown") << QJsonObject{{"VideoAudio", "loud"}} << defaults;
        VideoSettings unknownCodec;
        unknownCodec.codec = QStringLiteral("dnxhr");
        // Read keeps a codec it does not know, while problem() refuses the same name in
        // settingsProblems.
        QTest::newRow("codec kept") << QJsonObject{{"VideoCodec", "dnxhr"}} << unknownCodec;
        VideoSettings fast;
        fast.crf = 23;
        fast.preset = QStringLiteral("veryfast");
        // The spaces around 23 are dropped before the number is read.
        QTest::newRow("CRF and preset") << QJsonObject{{"VideoCrf", " 23 "}, {"VideoPreset", "veryfast"}} << fast;
    }
    void valuesOutOfRangeReadAsDefaults()
    {
        QFETCH(QJsonObject, covering);
        QFETCH(VideoSettings, expected);
        // Only the video half is compared; the source half has its own rows in sourceKinds.
        QCOMPARE(SourceMembers::Read(SourceMembers::Page::Covering, covering).video, expected);
    }

    void sourceKinds_data()
    {
        QTest::addColumn<QJsonObject>("canvas");
        // The kind travels as an int, so PageSource::Kind needs no metatype of its own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sequence");
        QTest::newRow("video") << QJsonObject{{"SourceKind", "video"}} << int(PageSource::Kind::Video) << QString();
        QTest::newRow("sequence") << QJsonObject{{"SourceKind", "sequence"}, {"SequencePath", "/s"}}
                                  << int(PageSource::Kind::Sequence) << QStringLiteral("/s");
        // A sequence without a path falls back to a picture, so a source read as a sequence from
        // these rows has its path.
        QTest::newRow("sequence without its path")
            << QJsonObject{{"SourceKind", "sequence"}} << int(PageSource::Kind::Picture) << QString();
        QTest::newRow("unknown kind") << QJsonObject{{"SourceKind", "film"}} << int(PageSource::Kind::Picture)
                                      << QString();
        // The kind decides: a path without the kind "sequence" is dropped, and the source's
        // sequence stays empty.
        QTest::newRow("path alone") << QJsonObject{{"SequencePath", "/s"}} << int(PageSource::Kind::Picture)
                                    << QString();
    }
    void sourceKinds()
    {
        QFETCH(QJsonObject, canvas);
        const PageSource source =
            SourceMembers::Read(SourceMembers::Page::Canvas, QJsonObject{{"CanvasPage", canvas}}).source;
        // QTEST compares with the named column of the current row, which is why kind and sequence
        // are not fetched above.
        QTEST(int(source.kind), "kind");
        QTEST(source.sequence, "sequence");
    }

    void settingsProblems_data()
    {
        QTest::addColumn<VideoSettings>("settings");
        QTest::addColumn<QString>("problem");
        QTest::newRow("defaults") << VideoSettings() << QString();
        VideoSettings unknown;
        unknown.codec = QStringLiteral("dnxhr");
        QTest::newRow("unknown codec")
            << unknown
            << QStringLiteral("The codec \"dnxhr\" is not one NV Slicora writes; it writes h264, hevc, prores, "
                              "prores4444, hap, hapq, hapalpha, ffv1, png.");
        // Copies the unknown codec's settings, but the codec is replaced on the next line, so the
        // CRF is all that is left to complain about.
        VideoSettings pngQuality = unknown;
        pngQuality.codec = QStringLiteral("png");
        pngQuality.crf = 10;
        QTest::newRow("PNG with a CRF") << pngQuality
                                        << QStringLiteral("PNG files take no quality (CRF), bit rate, preset or "
                                                          "keyframe interval: every frame is a picture of its own.");
        VideoSettings pngSound;
        pngSound.codec = QStringLiteral("png");
        pngSound.audio = VideoAudio::Mode::File;
        QTest::newRow("PNG with sound") << pngSound
                                        << QStringLiteral("A folder of PNG files carries no sound: the audio can "
                                                          "only be none with PNG files.");
        VideoSettings proresCrf;
        proresCrf.codec = QStringLiteral("prores");
        proresCrf.crf = 10;
        QTest::newRow("ProRes with a CRF") << proresCrf << QStringLiteral("The codec prores takes no quality (CRF).");
        // The codec stays at its default, which takes a CRF, so the clash with the bit rate is the
        // one problem.
        VideoSettings both;
        both.crf = 20;
        both.bitRate = 8000000;
        QTest::newRow("CRF and bit rate") << both
                                          << QStringLiteral("A quality (CRF) and a bit rate cannot both be given.");
        VideoSettings cbr;
        cbr.constantBitRate = true;
        QTest::newRow("CBR without a rate") << cbr << QStringLiteral("A constant bit rate needs the bit rate to hold.");
        // The codec is left at its default here as well, and the expected text shows that to be
        // h264, whose presets it lists.
        VideoSettings preset;
        preset.preset = QStringLiteral("quick");
        QTest::newRow("unknown preset")
            << preset
            << QStringLiteral("The preset quick is not one of h264's: ultrafast, superfast, veryfast, faster, fast, "
                              "medium, slow, slower, veryslow.");
    }
    void settingsProblems()
    {
        QFETCH(VideoSettings, settings);
        // An empty text means the settings can be used. The texts are compared whole, so a codec
        // or preset added to the lists changes the expected rows as well.
        QTEST(settings.problem(), "problem");
    }

    void bitRates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("rate");
        QTest::newRow("bits") << "8000000" << qint64(8000000);
        // The units are decimal: k is 1000 and not 1024, so 25000k is 25000 * 1000 = 25000000.
        QTest::newRow("k") << "25000k" << qint64(25000000);
        QTest::newRow("M") << "8M" << qint64(8000000);
        // The fraction is scaled by the unit: 2.5 * 1000000 = 2500000.
        QTest::newRow("fraction") << "2.5M" << qint64(2500000);
        // -1 in this column stands for a text that is refused. A rate of 0 is refused like one
        // that is no number.
        QTest::newRow("zero") << "0" << qint64(-1);
        QTest::newRow("negative") << "-8M" << qint64(-1);
        QTest::newRow("unit unknown") << "8G" << qint64(-1);
        QTest::newRow("words") << "fast" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void bitRates()
    {
        QFETCH(QString, text);
        qint64 rate = -1;
        // The rate is set back to -1 on failure, so the result does not depend on what a refused
        // text leaves in it.
        if (!VideoSettings::ParseBitRate(text, &rate))
            rate = -1;
        QTEST(rate, "rate");
    }
};

// A core application is enough, as no window is opened.
QTEST_GUILESS_MAIN(TestEngineVideoSettings)
#include "tst_engine_videosettings.moc"
