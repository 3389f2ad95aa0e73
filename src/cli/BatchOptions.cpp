/*
 * Turns the arguments of the export command into a ParsedCommandLine: an action with its options,
 * or one sentence saying what is wrong. ParseCommandLine drives it. It fills the general options
 * first, hands the video's to ParseVideoOptions, which relies on the pictures already stored, then
 * settles the joining, sharding and positional arguments. The first problem met ends the parse.
 * OptionTable is the one list of visible options, and both the parse and HelpText read it through
 * AddOptions, so the help lists what the parser accepts. Nothing here opens the configuration, a
 * picture or a video.
 */
#include "cli/BatchOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include "engine/configuration/SourceMembers.h"
#include "engine/video/VideoRange.h"
#include "engine/video/VideoSettings.h"

namespace BatchExport {

namespace {

// The names stand without dashes, as QCommandLineParser wants them; messages write the dashes
// themselves. Table and lookups share these constants because a lookup with a misspelt name still
// compiles: Qt merely warns at run time and answers as if the option were not given. They are
// built during static initialisation, so code running at that stage in another source file must
// not call OptionTable: the names may not exist yet.
const QString kCoveringOption = QStringLiteral("covering");
const QString kCanvasOption = QStringLiteral("canvas");
const QString kImageOption = QStringLiteral("image");
const QString kQualityOption = QStringLiteral("quality");
const QString kBlendOption = QStringLiteral("blend");
const QString kNoBlendOption = QStringLiteral("no-blend");
const QString kHelpOption = QStringLiteral("help");
const QString kVersionOption = QStringLiteral("version");
const QString kPatternOption = QStringLiteral("pattern");
const QString kSequenceOption = QStringLiteral("sequence");
const QString kFramesOption = QStringLiteral("frames");
const QString kResumeOption = QStringLiteral("resume");
const QString kWaitOption = QStringLiteral("wait");
// A video's.
const QString kVideoOption = QStringLiteral("video");
const QString kCodecOption = QStringLiteral("codec");
const QString kCrfOption = QStringLiteral("crf");
const QString kBitRateOption = QStringLiteral("bitrate");
const QString kCbrOption = QStringLiteral("cbr");
const QString kPresetOption = QStringLiteral("preset");
const QString kGopOption = QStringLiteral("gop");
const QString kAudioOption = QStringLiteral("audio");
const QString kTimeOption = QStringLiteral("time");
// An export cut into tasks.
const QString kShardOption = QStringLiteral("shard");
const QString kCheckOption = QStringLiteral("check");
const QString kJoinOption = QStringLiteral("join");
const QString kJsonOption = QStringLiteral("json");
const QString kCompletionOption = QStringLiteral("completion");

} // namespace

// Stands outside the unnamed namespaces, so other source files can link to it. The rows are built
// anew on each call, and their order is the order in which the help lists them.
QList<QCommandLineOption> OptionTable()
{
    // A row is the name or list of names, the description, then the value's name. That last part
    // decides how the option parses: with it the option takes a value, without it the option is a
    // mere flag. Names in one list are aliases, so "-i a.png --image b.png" gives both pictures
    // under kImageOption. Names must be unique over the table, since Qt refuses an option whose
    // name is already taken.
    return {
        {kCoveringOption, QStringLiteral("Slice with the covering page's set-up (the default).")},
        {kCanvasOption, QStringLiteral("Slice with the custom canvas page's set-up.")},
        {{QStringLiteral("i"), kImageOption},
         QStringLiteral("Slice PICTURE instead of the configuration's own picture. Give it several times to "
                        "slice several pictures with the same set-up; each then gets a folder of its own."),
         QStringLiteral("PICTURE")},
        {{QStringLiteral("q"), kQualityOption},
         QStringLiteral("PNG quality from 50 to 100 instead of the configuration's own (compression effort "
                        "only: the pixels are the same)."),
         QStringLiteral("N")},
        {kSequenceOption,
         QStringLiteral("Slice every frame of a sequence of numbered pictures instead of one picture: a folder of "
                        "them, or a pattern naming them such as shots/shot_%05d.png. Each output gets a folder "
                        "holding one file per frame, numbered as the frame."),
         QStringLiteral("FOLDER|PATTERN")},
        {kFramesOption,
         QStringLiteral("With --sequence, only the frames numbered FIRST to LAST; with a video, its frames FIRST to "
                        "LAST counted from 0 (FIRST- to its end, or N alone)."),
         QStringLiteral("FIRST-LAST")},
        {kResumeOption,
         QStringLiteral("With --sequence, make only the frames whose files are not in place yet, so that an "
                        "export that was stopped goes on where it stopped.")},
        // A video's options.
        {kVideoOption,
         QStringLiteral("Slice every frame of the video CLIP (a file FFmpeg reads) instead of a picture: each output "
                        "gets one video, named as its PNG would be with the codec's extension, and all of them hold "
                        "the same frames, timestamps and keyframes. Without it, a configuration whose page slices a "
                        "video exports that video."),
         QStringLiteral("CLIP")},
        {kCodecOption,
         QStringLiteral("The outputs' codec: h264 (the default; MP4), hevc (MP4), prores (422 HQ; MOV), prores4444 "
                        "(MOV, with alpha where the background is transparent), hap, hapq, hapalpha (MOV), ffv1 "
                        "(lossless; MKV), or png for a folder of PNG files per output. A codec this FFmpeg cannot "
                        "write is refused."),
         QStringLiteral("C")},
        {kCrfOption,
         QStringLiteral("The quality of h264 (default 18) and hevc (default 20), from 0 (lossless) to 51: lower is "
                        "better and larger."),
         QStringLiteral("N")},
        {kBitRateOption,
         QStringLiteral("Instead of --crf, the bit rate of h264 and hevc, in bits per second or with k or M (8M, "
                        "25000k)."),
         QStringLiteral("R")},
        {kCbrOption, QStringLiteral("With --bitrate, hold that rate constant, for players that need it.")},
        {kPresetOption,
         QStringLiteral("The preset of h264 and hevc, from ultrafast to veryslow (default medium for h264, fast for "
                        "hevc)."),
         QStringLiteral("P")},
        {kGopOption,
         QStringLiteral("Frames from one keyframe to the next, on the same frames in every output (default one "
                        "second of frames)."),
         QStringLiteral("N")},
        {kAudioOption,
         QStringLiteral("The video's sound: none (the default), first (its first stream in every output), all "
                        "(every stream in every output), or file (the first stream once, in a file of its own "
                        "beside the outputs)."),
         QStringLiteral("A")},
        {kTimeOption,
         QStringLiteral("With a video, only its frames from START to END, in seconds (12.5) or [HH:]MM:SS.fraction; "
                        "START- to its end."),
         QStringLiteral("START-END")},
        {kShardOption,
         QStringLiteral("With a video or a sequence, cut only task I's share of its frames, of N tasks (I from 0), "
                        "a video's starting on a keyframe: each clip as NAME.part-FIRST.EXT and the frame files of "
                        "PNG outputs and sequences, with manifest.part-FIRST.json; slurm takes I and N from the "
                        "Slurm array task's environment. --join makes the files of one run from them."),
         QStringLiteral("I/N|slurm")},
        {kCheckOption,
         QStringLiteral("With --shard, write nothing: exit 0 when the task's pieces (or the joined files) are whole, "
                        "1 when they are missing or damaged.")},
        {kJoinOption,
         QStringLiteral("Join the pieces the tasks of --shard wrote in OUTDIR into the files and manifest one run "
                        "writes, by stream copy, then remove them; alone, without a configuration."),
         QStringLiteral("OUTDIR")},
        {kPatternOption,
         QStringLiteral("Write a test pattern for every output instead of slicing a picture, under the names "
                        "the picture's files would have; no picture is needed.")},
        {kWaitOption,
         QStringLiteral("Wait at most SECONDS (0: not at all) for another export that is writing into the same "
                        "folder, instead of as long as it does."),
         QStringLiteral("SECONDS")},
        {kBlendOption, QStringLiteral("Blend the overlaps of the covering page's outputs, whatever the configuration "
                                      "says (its curve, gamma, black level and masks are kept).")},
        {kNoBlendOption, QStringLiteral("Do not blend the covering page's outputs, whatever the configuration says.")},
        {{QStringLiteral("h"), kHelpOption}, QStringLiteral("Show this help and exit.")},
        {{QStringLiteral("v"), kVersionOption}, QStringLiteral("Show the program's version and exit.")},
        {kJsonOption,
         QStringLiteral("Print one JSON object on standard output instead of the lines of text: the files written, "
                        "refused and failed with their reasons, the manifest and the timing of each picture. Problems "
                        "are still told on standard error.")},
    };
}

namespace {

// Called for the parser that reads the arguments and for the one that writes the help, so a new
// row in the table reaches both.
void AddOptions(QCommandLineParser& io_Parser)
{
    io_Parser.addOptions(OptionTable());
    // Writes the shell's completion script from this table; the package
    // installs them, so it is no part of the help.
    QCommandLineOption completion(kCompletionOption, QStringLiteral("Print the completion script of SHELL."),
                                  QStringLiteral("SHELL"));
    // Set before addOption, because the parser keeps a copy of the option: a flag set on this
    // object afterwards would not reach the help.
    completion.setFlags(QCommandLineOption::HiddenFromHelp);
    io_Parser.addOption(completion);
    // Qt uses the positional arguments declared here for the help text only. It neither counts nor
    // requires them; ParseCommandLine does that once it knows whether --join makes them needless.
    io_Parser.addPositionalArgument(QStringLiteral("CONFIG.dat"),
                                    QStringLiteral("A configuration saved by NV Slicora."));
    io_Parser.addPositionalArgument(QStringLiteral("OUTDIR"),
                                    QStringLiteral("The folder the images are written into; made if missing."));
}

// The options of a video's export, into io_Options->video; the problem
// with them as a sentence, or an empty string.
QString ParseVideoOptions(const QCommandLineParser& i_Parser, Options* io_Options)
{
    // Values are stored as they pass, so a problem found later leaves io_Options partly filled.
    // That does no harm, because the caller then returns a fresh UsageError result and drops these
    // options.
    Options::Video& video = io_Options->video;
    // value() gives the last of several values, so without this check "--crf 18 --crf 30" would
    // quietly mean 30. --cbr is left out because a flag given twice says the same as once.
    // --frames is checked here for sequences too, although its value is then read by
    // ParseCommandLine. A new option of a video that takes a value belongs in this list and in
    // firstGiven.
    for (const QString& option : {kVideoOption, kCodecOption, kCrfOption, kBitRateOption, kPresetOption, kGopOption,
                                  kAudioOption, kTimeOption, kFramesOption}) {
        if (i_Parser.values(option).size() > 1)
            return QStringLiteral("--%1 may be given once.").arg(option);
    }
    // isSet tells an empty value from an option not given. An empty video.video means "not given"
    // in the checks further down, so --video with an empty value has to be refused here or it
    // would pass unnoticed.
    if (i_Parser.isSet(kVideoOption)) {
        video.video = i_Parser.value(kVideoOption);
        if (video.video.isEmpty())
            return QStringLiteral("--video needs a video file.");
    }
    if (i_Parser.isSet(kCodecOption)) {
        const QString codec = i_Parser.value(kCodecOption);
        // A throwaway object that carries just the codec, so that problem() judges the name with
        // every other setting at its default. Only the name is kept: copying the whole object
        // would make those defaults look like choices of the user.
        VideoSettings settings;
        settings.codec = codec;
        const QString problem = settings.problem();
        if (!problem.isEmpty())
            return problem;
        video.codec = codec;
    }
    if (i_Parser.isSet(kCrfOption)) {
        bool isNumber = false;
        const int crf = i_Parser.value(kCrfOption).toInt(&isNumber);
        // toInt returns 0 for text that is no number, and 0 is itself a valid value here,
        // lossless. The flag is what tells "abc" from "0". Both ends are allowed: 0 and 51 pass,
        // -1, 52 and 18.5 are refused.
        if (!isNumber || crf < 0 || crf > 51)
            return QStringLiteral("--crf takes a whole number from 0 to 51, not \"%1\".").arg(i_Parser.value(kCrfOption));
        video.crf = crf;
    }
    if (i_Parser.isSet(kBitRateOption)) {
        qint64 rate = 0;
        // A rate that parses must still reach the floor: 10000 passes, 9999 does not. This also
        // catches a forgotten unit, such as a bare 8 where 8M was meant.
        if (!VideoSettings::ParseBitRate(i_Parser.value(kBitRateOption), &rate) || rate < 10000)
            return QStringLiteral("--bitrate takes a rate of 10 kbit/s or more, in bits per second or with k or M "
                                  "(8M, 25000k), not \"%1\".")
                .arg(i_Parser.value(kBitRateOption));
        video.bitRate = rate;
    }
    // Tested after both were parsed, so a malformed value of either is told before their conflict.
    if (video.crf && video.bitRate)
        return QStringLiteral("--crf and --bitrate cannot be given together.");
    video.constantBitRate = i_Parser.isSet(kCbrOption);
    // Must come after the --bitrate block, which fills bitRate. With "--crf 18 --cbr" the message
    // is this one, since no rate was given.
    if (video.constantBitRate && !video.bitRate)
        return QStringLiteral("--cbr needs --bitrate, the rate to hold.");
    // Kept as typed; the name is not compared with any list here.
    if (i_Parser.isSet(kPresetOption))
        video.preset = i_Parser.value(kPresetOption);
    if (i_Parser.isSet(kGopOption)) {
        bool isNumber = false;
        const int gop = i_Parser.value(kGopOption).toInt(&isNumber);
        // The limit and the message use the same constant, so they cannot drift apart. The user's
        // own text is filled in last: arg() replaces the lowest marker left, so a "%1" inside text
        // put in earlier would be taken for a marker by the next call. The message for --quality
        // keeps the same order.
        if (!isNumber || gop < 1 || gop > SourceMembers::kMaximumGop)
            return QStringLiteral("--gop takes a whole number of frames from 1 to %1, not \"%2\".")
                .arg(SourceMembers::kMaximumGop)
                .arg(i_Parser.value(kGopOption));
        video.gop = gop;
    }
    if (i_Parser.isSet(kAudioOption)) {
        // Only the success of ModeFromName matters; the mode it gives is dropped. The name as
        // typed is stored instead, and ParseCommandLine later compares it with "file" when --shard
        // is given.
        VideoAudio::Mode mode = VideoAudio::Mode::None;
        if (!VideoAudio::ModeFromName(i_Parser.value(kAudioOption), &mode))
            return QStringLiteral("--audio takes none, first, all or file, not \"%1\".").arg(i_Parser.value(kAudioOption));
        video.audio = i_Parser.value(kAudioOption);
    }
    // The text is stored without being parsed here. The conflict is tested on isSet, so --frames
    // and --time are refused together whatever their values and whatever the source.
    if (i_Parser.isSet(kTimeOption)) {
        if (i_Parser.isSet(kFramesOption))
            return QStringLiteral("--frames and --time cannot be given together.");
        video.time = i_Parser.value(kTimeOption);
    }
    // --frames has two meanings. With --sequence it is a closed range of the numbers in the file
    // names, which ParseCommandLine reads into firstFrame and lastFrame. Otherwise it counts a
    // video's frames from 0. --video is not required, because the configuration may name the
    // video. The parsed range only proves the text valid; the text is what is kept. Leaving
    // video.frames empty for a sequence also matters below: filled, it would make firstGiven
    // report --frames and refuse every sequence with a range.
    if (i_Parser.isSet(kFramesOption) && !i_Parser.isSet(kSequenceOption)) {
        VideoRange range;
        QString problem;
        if (!VideoRange::ParseFrames(i_Parser.value(kFramesOption), &range, &problem))
            return problem;
        video.frames = i_Parser.value(kFramesOption);
    }
    // A video's options with another source.
    const QString given = video.firstGiven();
    // The caller has already refused any two of these three together, so at most one applies and
    // the order of the tests does not matter. pictures must have been filled before this function
    // is called, or --image would be missed. For example "--image a.png --crf 20" ends with "--crf
    // applies to a video: it cannot be given with --image."
    const QString other = i_Parser.isSet(kSequenceOption) ? QStringLiteral("--sequence")
        : i_Parser.isSet(kPatternOption)                  ? QStringLiteral("--pattern")
        : !io_Options->pictures.isEmpty()                 ? QStringLiteral("--image")
                                                          : QString();
    if (!given.isEmpty() && !other.isEmpty())
        return QStringLiteral("%1 applies to a video: it cannot be given with %2.").arg(given, other);
    // The caller refuses --resume without --sequence in any case. This test comes first so that
    // someone who gave --video learns why it cannot be resumed.
    if (i_Parser.isSet(kResumeOption) && !video.video.isEmpty())
        return QStringLiteral("--resume needs --sequence: a video's outputs are written whole or not at all.");
    return QString();
}

// Starts from a new result rather than the one being filled, so no half-read options leave
// together with an error.
ParsedCommandLine UsageError(const QString& i_Error)
{
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::UsageError;
    parsed.error = i_Error;
    return parsed;
}

} // namespace

// Names the first option of a video that was given, with its dashes, ready for a message, or gives
// an empty string. The order of the rows is the order of preference: with --crf and --codec both
// given, "--codec" is returned. For video, time and frames an empty string counts as not given.
// The names are written out here, apart from the constants above, so a renamed option must be
// changed in both places; one missing from the rows would be accepted beside --sequence, --pattern
// or --image.
QString Options::Video::firstGiven() const
{
    const QVector<QPair<bool, const char*>> given{
        {!video.isEmpty(), "--video"}, {bool(codec), "--codec"},    {bool(crf), "--crf"},
        {bool(bitRate), "--bitrate"},  {constantBitRate, "--cbr"},  {bool(preset), "--preset"},
        {bool(gop), "--gop"},          {bool(audio), "--audio"},    {!time.isEmpty(), "--time"},
        {!frames.isEmpty(), "--frames"}};
    for (const auto& option : given)
        if (option.first)
            return QLatin1String(option.second);
    return QString();
}

// Reads the whole command line in one pass and returns at the first problem, so the order of the
// checks decides which message the user sees. Some steps also rest on earlier ones: the video's
// options on the pictures, the blend check on the page, --join on --wait having been read, and
// --shard on the audio option and --resume.
ParsedCommandLine ParseCommandLine(const QStringList& i_Arguments)
{
    QCommandLineParser parser;
    AddOptions(parser);
    // parse() only reports a failure, while process() would print a message and end the program
    // itself. An unknown option or a missing value fails here, even beside --help.
    if (!parser.parse(i_Arguments))
        return UsageError(parser.errorText());

    ParsedCommandLine parsed;
    // Help, version and completion return before any other check, so they work without a
    // configuration or folder. Given together, help wins over version and version over completion.
    if (parser.isSet(kHelpOption)) {
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
    }
    if (parser.isSet(kVersionOption)) {
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }
    if (parser.isSet(kCompletionOption)) {
        parsed.shell = parser.value(kCompletionOption);
        // The comparison is case-sensitive: "bash" passes, "Bash" is refused.
        if (parsed.shell != QLatin1String("bash") && parsed.shell != QLatin1String("zsh"))
            return UsageError(QStringLiteral("--completion takes bash or zsh, not \"%1\".").arg(parsed.shell));
        parsed.action = ParsedCommandLine::Action::Completion;
        return parsed;
    }
    if (parser.isSet(kCoveringOption) && parser.isSet(kCanvasOption))
        return UsageError(QStringLiteral("--covering and --canvas cannot be given together."));

    // A reference into parsed, so what is stored below leaves with the returned result.
    Options& options = parsed.options;
    // Without either option the page is the covering one.
    options.page = parser.isSet(kCanvasOption) ? Page::Canvas : Page::Covering;
    options.json = parser.isSet(kJsonOption);
    // All values in the order given, repeats included. This has to be filled before
    // ParseVideoOptions looks for a picture given beside a video's option.
    options.pictures = parser.values(kImageOption);
    // qAsConst keeps the loop from detaching, that is copying, the shared Qt list.
    for (const QString& picture : qAsConst(options.pictures)) {
        if (picture.isEmpty())
            return UsageError(QStringLiteral("--image needs a picture file."));
    }
    options.pattern = parser.isSet(kPatternOption);
    if (options.pattern && !options.pictures.isEmpty())
        return UsageError(QStringLiteral("--pattern writes no picture: --image cannot be given with it."));
    // Empty when the option is missing, but also for an empty value, which is why the checks below
    // ask isSet and not the string.
    options.sequence = parser.value(kSequenceOption);
    if (parser.isSet(kSequenceOption)) {
        if (parser.values(kSequenceOption).size() > 1)
            return UsageError(QStringLiteral("--sequence may be given once."));
        if (options.sequence.isEmpty())
            return UsageError(QStringLiteral("--sequence needs a folder or a pattern of numbered pictures."));
        if (!options.pictures.isEmpty())
            return UsageError(QStringLiteral("--sequence and --image cannot be given together."));
        if (options.pattern)
            return UsageError(QStringLiteral("--pattern writes no picture: --sequence cannot be given with it."));
    }
    // An empty string means no problem. From here on options.video holds the values that passed.
    const QString videoError = ParseVideoOptions(parser, &options);
    if (!videoError.isEmpty())
        return UsageError(videoError);
    if (parser.isSet(kFramesOption) && parser.isSet(kSequenceOption)) {
        // At most nine digits a side keeps both numbers within an int: 999999999 is below
        // 2147483647, so the toInt calls cannot overflow. "1-120" gives 1 and 120, "7-7" a single
        // frame, while "120-1", "5-" and "5" are refused. The open forms belong to a video's
        // --frames only.
        static const QRegularExpression range(QStringLiteral("^(\\d{1,9})-(\\d{1,9})$"));
        const QRegularExpressionMatch match = range.match(parser.value(kFramesOption));
        if (parser.values(kFramesOption).size() > 1 || !match.hasMatch()
            || match.captured(1).toInt() > match.captured(2).toInt())
            return UsageError(QStringLiteral("--frames takes the first and last frame's numbers, such as 1-120, "
                                             "not \"%1\".")
                                  .arg(parser.value(kFramesOption)));
        options.firstFrame = match.captured(1).toInt();
        options.lastFrame = match.captured(2).toInt();
    }
    options.resume = parser.isSet(kResumeOption);
    if (options.resume && !parser.isSet(kSequenceOption))
        return UsageError(QStringLiteral("--resume needs --sequence."));
    if (parser.isSet(kWaitOption)) {
        // The nine digits keep the number within an int here too. 0 is valid, meaning not to wait
        // at all; a sign or a fraction is refused. Without the option waitSeconds keeps the
        // default it was made with.
        static const QRegularExpression seconds(QStringLiteral("^\\d{1,9}$"));
        if (parser.values(kWaitOption).size() > 1 || !seconds.match(parser.value(kWaitOption)).hasMatch())
            return UsageError(QStringLiteral("--wait takes a whole number of seconds, 0 or more, not \"%1\".")
                                  .arg(parser.value(kWaitOption)));
        options.waitSeconds = parser.value(kWaitOption).toInt();
    }
    if (parser.isSet(kQualityOption)) {
        const QStringList values = parser.values(kQualityOption);
        if (values.size() > 1)
            return UsageError(QStringLiteral("--quality may be given once."));
        bool isNumber = false;
        const int quality = values.first().toInt(&isNumber);
        // Both limits are themselves allowed. The help's row for --quality spells its range out as
        // text, so a change of these constants needs a change there as well.
        if (!isNumber || quality < kMinimumQuality || quality > kMaximumQuality) {
            return UsageError(QStringLiteral("--quality takes a whole number from %1 to %2, not \"%3\".")
                                  .arg(kMinimumQuality)
                                  .arg(kMaximumQuality)
                                  .arg(values.first()));
        }
        options.quality = quality;
    }

    if (parser.isSet(kBlendOption) && parser.isSet(kNoBlendOption))
        return UsageError(QStringLiteral("--blend and --no-blend cannot be given together."));
    // Needs options.page, settled above from --canvas.
    if ((parser.isSet(kBlendOption) || parser.isSet(kNoBlendOption)) && options.page == Page::Canvas)
        return UsageError(QStringLiteral("--blend and --no-blend apply to the covering page only, not to --canvas."));
    if ((parser.isSet(kBlendOption) || parser.isSet(kNoBlendOption)) && options.pattern)
        return UsageError(QStringLiteral("--pattern writes no picture to blend: --blend and --no-blend cannot be "
                                         "given with it."));
    // blend is assigned only when one of the two flags was given: true for --blend, false for
    // --no-blend. Otherwise it is left alone, so that the configuration's own setting can count.
    // Dropping the condition would turn "not said" into "do not blend".
    if (parser.isSet(kBlendOption) || parser.isSet(kNoBlendOption))
        options.blend = parser.isSet(kBlendOption);

    const QStringList positional = parser.positionalArguments();
    // The folder is the option's own value and no positional argument: "--join out" leaves
    // positional empty, while "--join out setup.dat" is refused. The early return skips the demand
    // for a configuration and a folder. It must stay below the reading of --wait, which a join may
    // be given. The action is Export as for a normal run; a filled options.join is what tells the
    // two apart.
    if (parser.isSet(kJoinOption)) {
        options.join = parser.value(kJoinOption);
        if (options.join.isEmpty())
            return UsageError(QStringLiteral("--join needs the folder of the pieces."));
        if (!positional.isEmpty() || parser.isSet(kShardOption) || parser.isSet(kCheckOption))
            return UsageError(QStringLiteral("--join takes only the folder of the pieces (and --wait)."));
        parsed.action = ParsedCommandLine::Action::Export;
        return parsed;
    }
    if (parser.isSet(kShardOption)) {
        // Kept as typed: neither the form I/N nor the word slurm is checked here. A source is not
        // demanded either, since the configuration may name the video or the sequence.
        options.shard = parser.value(kShardOption);
        if (parser.isSet(kPatternOption) || !options.pictures.isEmpty())
            return UsageError(QStringLiteral("--shard cuts the frames of a video or a sequence: it cannot be given "
                                             "with --pattern or --image."));
        if (options.resume)
            return UsageError(QStringLiteral("--shard cannot be given with --resume: a task run again makes its own "
                                             "frames anew (slicora-slurm --resume runs only the tasks that are not whole)."));
        // Sees only the option on the command line, as the configuration has not been read at this
        // point.
        if (options.video.audio == QLatin1String("file"))
            return UsageError(QStringLiteral("--shard cannot be given with --audio file: give --audio first or all, "
                                             "whose sound is joined with the clips."));
    }
    options.check = parser.isSet(kCheckOption);
    if (options.check && !parser.isSet(kShardOption))
        return UsageError(QStringLiteral("--check needs --shard, the task whose pieces it checks."));
    // The surplus is named from the third argument on: "setup.dat out x y" reports "unexpected: x
    // y". This is often an unquoted path with a space in it.
    if (positional.size() != 2) {
        return UsageError(positional.size() < 2
                              ? QStringLiteral("A configuration file and an output folder are needed.")
                              : QStringLiteral("Only a configuration file and an output folder may follow the "
                                               "options; unexpected: %1.")
                                    .arg(positional.mid(2).join(QLatin1Char(' '))));
    }
    options.configuration = positional.at(0);
    options.outputFolder = positional.at(1);
    // An empty argument still counts as one of the two, for instance a quoted shell variable that
    // is not set, so the count above does not catch it.
    if (options.configuration.isEmpty() || options.outputFolder.isEmpty())
        return UsageError(QStringLiteral("The configuration file and the output folder may not be empty."));
    parsed.action = ParsedCommandLine::Action::Export;
    return parsed;
}

// Joins three parts: usage lines written by hand, the option list Qt makes from the table, and the
// explanations with the exit statuses. Only the middle part follows the table by itself; a new
// option or status has to be added to the others by hand. The parser here never parses anything,
// it only formats.
QString HelpText()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Slices pictures with a configuration saved by NV Slicora, without opening a window, "
                       "and writes the same PNG files as the window's \"Save image(s) as PNG...\" of that "
                       "page, with manifest.json beside them."));
    AddOptions(parser);
    // Everything up to and including the first line break is cut off and the usage lines put in
    // its place; the description and the option list stay. Were there no line break, indexOf would
    // give -1, the cut would start at 0 and the whole text would be kept.
    const QString text = parser.helpText();
    // The parser's own first line names the binary's path and no option.
    return QStringLiteral("Usage: slicora-export [--covering | --canvas] [--image PICTURE]... [--quality N] "
                          "[--blend | --no-blend] [--wait SECONDS] CONFIG.dat OUTDIR\n"
                          "       slicora-export --sequence FOLDER|PATTERN [--frames FIRST-LAST] [--resume] "
                          "[--covering | --canvas] [--quality N] [--blend | --no-blend] [--wait SECONDS] CONFIG.dat "
                          "OUTDIR\n"
                          "       slicora-export --video CLIP [--codec C] [--crf N | --bitrate R [--cbr]] [--preset P] "
                          "[--gop N] [--audio A] [--frames FIRST-LAST | --time START-END] [--covering | --canvas] "
                          "[--quality N] [--blend | --no-blend] [--wait SECONDS] CONFIG.dat OUTDIR\n"
                          "       slicora-export --pattern [--covering | --canvas] [--quality N] [--wait SECONDS] "
                          "CONFIG.dat OUTDIR\n"
                          "       slicora-export --shard I/N|slurm [--check] --video CLIP|--sequence SOURCE ... CONFIG.dat OUTDIR\n"
                          "       slicora-export --join OUTDIR [--wait SECONDS]\n")
        + text.mid(text.indexOf(QLatin1Char('\n')) + 1)
        + QStringLiteral(
            "\n"
            "Without --image the configuration's own \"PicturePath\" is sliced (for --canvas the one of its\n"
            "canvas page). With one --image the files go into OUTDIR; with several, each picture's files\n"
            "and manifest go into a folder of OUTDIR named after the picture (\"stage\", then \"stage-2\"\n"
            "for a second picture of that name). Existing files of the same names are replaced.\n"
            "With --sequence every frame of a sequence of numbered pictures is sliced, in the order of\n"
            "their numbers; each must have the first frame's size. Each output gets a folder of OUTDIR\n"
            "named as its file would be (\"stage_0_0\"), holding one file per frame with the frame's number\n"
            "(\"stage_0_0/stage_0_0_00042.png\"); blend masks are written once. A frame that cannot be read\n"
            "stops the export there, the frames before it written. With --resume the files already in\n"
            "place are kept and only the missing ones made.\n"
            "With --video every frame of a video is sliced, each as the picture would be: each output gets\n"
            "one video (\"stage_0_0.mp4\") holding exactly the video's frames, at its rate, with timestamps\n"
            "from 0, keyframes on the same frames of every output and its timecode. An output that is a\n"
            "plain part of the frame (1:1, not blended, turned or over the background) keeps the video's\n"
            "own pixels and depth; the others are cut at 8 bits. A variable rate is made constant, and the\n"
            "frames repeated or left out are told. The videos come into place together once every one is\n"
            "whole: a failure, a full disk or a stop leaves none. Without --video, a configuration whose\n"
            "page slices a video exports that video, and one that slices a sequence that sequence, with\n"
            "its own codec settings where the options give none; --codec starts from that codec's own\n"
            "quality. Defaults: --codec h264, --crf 18 (hevc 20), --preset medium (hevc fast), --gop one\n"
            "second, --audio none.\n"
            "With --shard I/N a video's or a sequence's export is cut into N tasks that can run apart (a\n"
            "Slurm array, see slicora-slurm): task I cuts its share of the frames, whole keyframe intervals\n"
            "from the first frame of the range (a sequence: any frames), as NAME.part-FIRST.EXT clips (PNG\n"
            "outputs and sequences: their own frame files) and manifest.part-FIRST.json, taking a lock of\n"
            "its own so that tasks never wait for each other. Sound is joined as it is copied: a task\n"
            "refuses sound its outputs' container would need encoded anew.\n"
            "A task with no interval left writes nothing and succeeds. --join OUTDIR checks that the\n"
            "pieces hold every frame once, whole and alike, joins each clip's pieces without re-encoding,\n"
            "writes manifest.json as one run would and removes the pieces; it refuses a missing, doubled\n"
            "or damaged piece, naming it and its task, and writes nothing then.\n"
            "With --pattern no picture is read: each output gets a test pattern (grid, border, circles,\n"
            "name, size and place, colour bars) drawn from the configuration's layout, and manifest.json\n"
            "marks every file as a pattern.\n"
            "\n"
            "Each file written is printed on a line of its own as it comes into place, in the order\n"
            "manifest.json lists them (a video's files once all are whole), then the manifest, then a\n"
            "summary. Problems go to standard error; the remaining pictures are still sliced. On a\n"
            "terminal a line on standard error counts the files (\"12 / 32 files, 1.4 GB written, 0:03\n"
            "left\"; a video's frames); it is not drawn into a file or a pipe. With --json nothing but\n"
            "one JSON object is printed on standard output, once the run ends.\n"
            "\n"
            "Exit status:\n"
            "  0  every file was written\n"
            "  1  a file could not be written, a prefix or label was refused, an image could not be\n"
            "     allocated, the set-up has nothing to export, or its covering grid is more than the\n"
            "     page can hold (the grid as read is still written); for a video also an output of a\n"
            "     size its codec does not take, or codec settings this FFmpeg cannot use\n"
            "  2  the command line is wrong\n"
            "  3  the configuration file cannot be read or is not a configuration\n"
            "  4  a picture cannot be loaded, a video or a sequence's frame cannot be read, or none is named\n"
            "  5  another export held the output folder for longer than --wait allows\n"
            "With --shard --check: 0 the task's pieces are whole, 1 they are missing or damaged, 2 or more\n"
            "they cannot be checked. Statuses 10 to 13 and 130 are slicora-slurm's own.\n"
            "When several pictures fail, the status is that of the first failure.\n");
}

} // namespace BatchExport
