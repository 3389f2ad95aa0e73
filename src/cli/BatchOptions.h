#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The command line of slicora-export.
namespace BatchExport {

// The program's exit status; --help lists them.
enum ExitCode {
    ExitSuccess = 0,       // every file written
    ExitExportFailed = 1,  // a file not written, a refused prefix or label, no room for an image, nothing to
                           // export, a covering grid more than the page holds
    ExitUsage = 2,         // the command line is wrong
    ExitConfiguration = 3, // the configuration file cannot be read or is not one
    ExitPicture = 4,       // a picture cannot be loaded, a video or a sequence's frame cannot be read, or none is named
    ExitFolderHeld = 5,    // another export held the output folder for longer than --wait allows
    // 10 to 13 and 130 are slicora-slurm's own: no status of this program may take them.
};

enum class Page { Covering, Canvas };

constexpr int kMinimumQuality = 50;
constexpr int kMaximumQuality = 100;

struct Options
{
    Page page = Page::Covering;
    QStringList pictures; // --image, in order; empty: the configuration's own
    int quality = -1;     // --quality; -1: the configuration's own
    std::optional<bool> blend; // --blend / --no-blend; none: the configuration's own
    QString configuration;
    QString outputFolder;
    bool pattern = false; // --pattern: test patterns instead of the picture
    QString sequence;     // --sequence: a folder or pattern of numbered pictures; empty: none
    std::optional<int> firstFrame; // --frames FIRST-LAST: the numbers kept
    std::optional<int> lastFrame;
    bool resume = false;  // --resume: frames whose files are in place are not made again
    std::optional<int> waitSeconds; // --wait: for a folder another export holds; none: as long as it does
    std::optional<QString> shard; // --shard I/N or slurm, as given
    bool check = false;           // --check: the task's pieces, nothing written
    QString join;                 // --join OUTDIR; empty: no join
    bool json = false;    // --json: one JSON object on standard output instead of the text

    // A video's export: the video, and what shapes its files where the
    // configuration's own settings are not to be taken. Each is given only
    // where the command line names it.
    struct Video
    {
        QString video;                 // --video; empty: the configuration's own, where its page slices one
        std::optional<QString> codec;  // --codec
        std::optional<int> crf;        // --crf
        std::optional<qint64> bitRate; // --bitrate, in bits per second
        bool constantBitRate = false;  // --cbr
        std::optional<QString> preset; // --preset
        std::optional<int> gop;        // --gop
        std::optional<QString> audio;  // --audio
        QString frames;                // --frames, as given, for a video's frames (from 0)
        QString time;                  // --time

        // The first option given that only a video takes, or an empty string.
        QString firstGiven() const;
        // Whether any of the codec's settings was given.
        bool settingsGiven() const
        {
            return codec || crf || bitRate || constantBitRate || preset || gop || audio;
        }
    } video;
};

struct ParsedCommandLine
{
    enum class Action { Export, Help, Version, Completion, UsageError };
    Action action = Action::UsageError;
    Options options;
    QString shell; // --completion's: bash or zsh
    QString error; // a sentence, for UsageError
};

// i_Arguments as QCoreApplication::arguments() gives them, program name first.
ParsedCommandLine ParseCommandLine(const QStringList& i_Arguments);

QString HelpText();

// The options --help lists, in its order; the completion scripts are made from it.
QList<QCommandLineOption> OptionTable();

} // namespace BatchExport
