/*
 * Builds the bash and zsh completion scripts of slicora-export as text. Both builders walk the
 * same OptionTable and ask ValueOf what each option takes, so a new option reaches both shells
 * without an edit here unless its value needs suggestions of its own. The bash script sorts
 * options into case patterns by kind of value, while the zsh script turns each option into one
 * _arguments specification. CompletionScript picks the builder; no state is kept between calls.
 */
#include "cli/BatchCompletion.h"

#include "cli/BatchOptions.h"
#include "engine/video/VideoCodecs.h"
#include "engine/video/VideoSettings.h"

#include <QRegularExpression>

namespace BatchExport {

namespace {

// What an option's value is, by the name --help gives it.
enum class ValueKind { None, Free, File, Words };

// The words are filled in for ValueKind::Words and stay empty for the other kinds.
struct Value
{
    ValueKind kind = ValueKind::None;
    QStringList words;
};

// The decision rests on the value name alone, so renaming a value in the option table without
// changing it here drops that option to Free, which offers no suggestions.
Value ValueOf(const QCommandLineOption& i_Option)
{
    const QString name = i_Option.valueName();
    // Qt gives an empty value name to an option that is a plain switch, so the default kind None
    // fits it.
    if (name.isEmpty())
        return {};
    if (name == QLatin1String("PICTURE") || name == QLatin1String("CLIP") || name == QLatin1String("FOLDER|PATTERN"))
        return {ValueKind::File, {}};
    if (name == QLatin1String("C")) {
        // Every codec the program knows: the FFmpeg of the machine that runs it may have more than this one's.
        QStringList codecs;
        for (const VideoCodecInfo& info : VideoCodecs::All())
            codecs.append(QLatin1String(info.name));
        // PNG is a choice of the same option but is not listed among the video codecs, so it is
        // added by hand.
        codecs.append(QLatin1String(VideoSettings::kPngName));
        return {ValueKind::Words, codecs};
    }
    if (name == QLatin1String("P"))
        return {ValueKind::Words, VideoCodecs::Presets(VideoCodec::H264)};
    if (name == QLatin1String("A")) {
        QStringList modes;
        for (VideoAudio::Mode mode :
             {VideoAudio::Mode::None, VideoAudio::Mode::First, VideoAudio::Mode::All, VideoAudio::Mode::File})
            modes.append(VideoSettings::AudioName(mode));
        return {ValueKind::Words, modes};
    }
    return {ValueKind::Free, {}};
}

// One letter gets one dash and longer names get two: "o" becomes "-o" and "output" becomes
// "--output".
QString Dashed(const QString& i_Name)
{
    return (i_Name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + i_Name;
}

// Options without a value appear just in the list of all options; the others also go into the case
// pattern that matches the word before the cursor.
QString BashScript()
{
    QStringList options;
    QStringList files;
    QStringList free;
    QString words;
    for (const QCommandLineOption& option : OptionTable()) {
        QStringList names;
        for (const QString& name : option.names())
            names.append(Dashed(name));
        options += names;
        const Value value = ValueOf(option);
        switch (value.kind) {
        case ValueKind::None: break;
        case ValueKind::Free: free += names; break;
        case ValueKind::File: files += names; break;
        case ValueKind::Words:
            // Adds one case branch per option, with its names as alternatives. Names -x and --xyz
            // with words a and b give: -x|--xyz) _slicora_export_words "a b"; return ;;
            words += QStringLiteral("        %1) _slicora_export_words \"%2\"; return ;;\n")
                         .arg(names.join(QLatin1Char('|')), value.words.join(QLatin1Char(' ')));
            break;
        }
    }
    // For "--opt=va" bash may hand over the words "--opt", "=" and "va", so prev is "=" and the
    // script steps back one more word to find "--opt". With the cursor right after the sign, cur
    // is "=" itself and is emptied so that the whole list matches. The four lists go in through
    // one arg() call, so a percent sign inside one of them is not taken for a place marker.
    return QStringLiteral(
               "# bash completion of slicora-export, made by slicora-export --completion bash.\n"
               "_slicora_export_words()\n"
               "{\n"
               "    mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
               "}\n"
               "\n"
               "_slicora_export_files()\n"
               "{\n"
               "    compopt -o filenames 2>/dev/null\n"
               "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
               "}\n"
               "\n"
               "_slicora_export()\n"
               "{\n"
               "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
               "    # --option=value: bash splits the word at the sign.\n"
               "    if [[ \"$cur\" == \"=\" ]]; then\n"
               "        cur=\"\"\n"
               "    elif [[ \"$prev\" == \"=\" && $COMP_CWORD -ge 2 ]]; then\n"
               "        prev=\"${COMP_WORDS[COMP_CWORD-2]}\"\n"
               "    fi\n"
               "    case \"$prev\" in\n"
               "%1"
               "        %2) _slicora_export_files; return ;;\n"
               "        %3) COMPREPLY=(); return ;;\n"
               "    esac\n"
               "    if [[ \"$cur\" == -* ]]; then\n"
               "        _slicora_export_words \"%4\"\n"
               "        return\n"
               "    fi\n"
               "    # The configuration and the output folder.\n"
               "    _slicora_export_files\n"
               "}\n"
               "complete -F _slicora_export slicora-export\n")
        .arg(words, files.join(QLatin1Char('|')), free.join(QLatin1Char('|')), options.join(QLatin1Char(' ')));
}

// i_Text made safe inside a single-quoted zsh word and _arguments' brackets.
QString ZshDescription(const QString& i_Text)
{
    // The first sentence is enough beside an option.
    QString text = i_Text;
    // A full stop counts just before white space or at the end, so "Uses 1.5 pixels. More" is cut
    // after "pixels" and not inside the number.
    const int end = text.indexOf(QRegularExpression(QStringLiteral("\\.(\\s|$)")));
    if (end >= 0)
        text = text.left(end);
    // Backslashes must be doubled first: done later, this would also double the ones that the next
    // replacements add, and "[" would end up as two backslashes and a bare bracket.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('['), QStringLiteral("\\["));
    text.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    // A single-quoted word cannot hold a quote, so the word is closed, an escaped quote is added
    // and the word is opened again.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return text;
}

// Each specification is built from an exclusion list, the names, the bracketed description and the
// action that completes the value.
QString ZshScript()
{
    QStringList argumentLines;
    for (const QCommandLineOption& option : OptionTable()) {
        QStringList names;
        for (const QString& name : option.names())
            names.append(Dashed(name));
        const Value value = ValueOf(option);
        QString action;
        switch (value.kind) {
        case ValueKind::None: break;
        // The blank after the second colon is an action that offers nothing: zsh shows the value's
        // name as a hint and leaves the typing to the user.
        case ValueKind::Free: action = QStringLiteral(":%1: ").arg(option.valueName()); break;
        case ValueKind::File: action = QStringLiteral(":%1:_files").arg(option.valueName()); break;
        case ValueKind::Words:
            action = QStringLiteral(":%1:(%2)").arg(option.valueName(), value.words.join(QLatin1Char(' ')));
            break;
        }
        const QString description = QStringLiteral("[%1]").arg(ZshDescription(option.description()));
        // --image may be given again; the others once.
        const bool repeated = names.contains(QLatin1String("--image"));
        // A star lets zsh offer the option again; a list of its own names in parentheses stops -x
        // from being offered once --xyz is on the line.
        const QString exclusion = repeated ? QStringLiteral("*") : QStringLiteral("(%1)").arg(names.join(QLatin1Char(' ')));
        // Braces around a single name are not expanded by the shell, so an option with one name is
        // written out plainly. Several names stand between the quoted parts, where {-x,--xyz}
        // expands into one specification for each name.
        if (names.size() == 1) {
            argumentLines.append(QStringLiteral("'%1%2%3%4'").arg(repeated ? exclusion : QString(), names.first(), description,
                                                          action));
        } else {
            argumentLines.append(QStringLiteral("'%1'{%2}'%3%4'").arg(exclusion, names.join(QLatin1Char(',')), description,
                                                             action));
        }
    }
    // The qualifier (-.) keeps plain files, links to them included; for the second argument, -/
    // offers folders.
    argumentLines.append(QStringLiteral("'1:configuration saved by NV Slicora:_files -g \"*.dat(-.)\"'"));
    argumentLines.append(QStringLiteral("'2:output folder:_files -/'"));
    return QStringLiteral("#compdef slicora-export\n"
                          "# zsh completion of slicora-export, made by slicora-export --completion zsh.\n"
                          "_arguments -s -S \\\n  %1\n")
        .arg(argumentLines.join(QStringLiteral(" \\\n  ")));
}

} // namespace

// Any name other than "zsh" gets the bash script, so the caller has to refuse unknown shells
// beforehand.
QString CompletionScript(const QString& i_Shell)
{
    return i_Shell == QLatin1String("zsh") ? ZshScript() : BashScript();
}

} // namespace BatchExport
