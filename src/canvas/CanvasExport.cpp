/*
 * Turns the labels of the canvas outputs into PNG files in one folder and words whatever went
 * wrong. A plan comes first and refuses bad or clashing names before an image is made. The plan
 * becomes one job per file, each making its image only when ParallelExport runs it, and the
 * outcome is matched back to the jobs by path. Jobs and report share the vector of unmade flags,
 * so the report may be composed only after the jobs have ended.
 */
#include "canvas/CanvasExport.h"

#include "shared/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

namespace CanvasExport {

// The context is the page's class name, so these texts are looked up among the page's
// translations; a text without a translation comes back as it is.
static QString Tr(const char* i_Text)
{
    return QCoreApplication::translate("PAGE_CANVAS_OPTION", i_Text);
}

// Prefix "show" and label "Left" give "show_Left.png".
QString OutputFileName(const QString& i_Prefix, const QString& i_Label)
{
    return i_Prefix + QLatin1Char('_') + i_Label + QStringLiteral(".png");
}

static QString QuotedList(const QStringList& i_Labels)
{
    QStringList quoted;
    for (const QString& label : i_Labels)
        quoted.append(QLatin1Char('"') + label + QLatin1Char('"'));
    return quoted.join(QStringLiteral(", "));
}

OutputFilePlan PlanOutputFiles(const QString& i_Prefix, const QString& i_PictureBaseName,
                               const QStringList& i_Labels)
{
    OutputFilePlan plan;
    // The prefix is part of every file name, so a bad one ends the plan with no files at all. Only
    // the typed prefix is checked, not the picture's base name.
    if (!IsValidFileNamePart(i_Prefix)) {
        plan.problems.append(Tr("The output filename prefix \"%1\" may only hold letters, digits, underscores, "
                                "hyphens, full stops and blanks: no image was saved.")
                                 .arg(i_Prefix));
        return plan;
    }
    const QString prefix = i_Prefix.isEmpty() ? i_PictureBaseName : i_Prefix;

    // Indexes of the outputs whose labels passed. QHash has no dependable order, so the list of
    // keys below keeps clashes reported in the order their names first appear.
    QList<int> named;
    QHash<QString, QList<int>> byName;
    QStringList order;
    for (int i = 0; i < i_Labels.size(); ++i) {
        if (!IsValidFileNamePart(i_Labels.at(i))) {
            plan.problems.append(Tr("Output \"%1\" was not saved: its label may only hold letters, digits, "
                                    "underscores, hyphens, full stops and blanks.")
                                     .arg(i_Labels.at(i)));
            continue;
        }
        // Folding the case makes "Left" and "LEFT" one key; the name that is written keeps the
        // label's own spelling.
        const QString key = OutputFileName(prefix, i_Labels.at(i)).toCaseFolded();
        if (!byName.contains(key))
            order.append(key);
        byName[key].append(i);
        named.append(i);
    }

    for (const QString& key : order) {
        const QList<int>& outputs = byName.value(key);
        if (outputs.size() == 1)
            continue;
        QStringList labels;
        for (int i : outputs)
            labels.append(i_Labels.at(i));
        // The message shows the first output's spelling. With prefix "show", the labels "Left",
        // "LEFT" and "Floor" give one problem naming "show_Left.png", and only output 2 is
        // planned, as "show_Floor.png".
        plan.problems.append(Tr("Outputs %1 would all be saved as \"%2\": none of them was saved.")
                                 .arg(QuotedList(labels), OutputFileName(prefix, i_Labels.at(outputs.first()))));
    }

    // A clash is known only once all labels are counted, hence a second pass; it follows the
    // output order.
    for (int i : named) {
        if (byName.value(OutputFileName(prefix, i_Labels.at(i)).toCaseFolded()).size() == 1)
            plan.files.append({i, OutputFileName(prefix, i_Labels.at(i))});
    }
    return plan;
}

OutputJobs MakeOutputJobs(const QString& i_Folder, const OutputFilePlan& i_Plan,
                          const std::function<QImage(int)>& i_Image)
{
    OutputJobs made;
    // The element type is char because std::vector<bool> packs its flags into shared words, where
    // workers marking neighbouring entries would disturb each other.
    made.unmade = std::make_shared<std::vector<char>>(i_Plan.files.size(), 0);
    for (int i = 0; i < i_Plan.files.size(); ++i) {
        const OutputFile& file = i_Plan.files.at(i);
        // Each job marks only its own entry, so the workers need no lock.
        std::shared_ptr<std::vector<char>> unmade = made.unmade;
        const int output = file.output;
        // The job index i and the output number differ once an output was refused: the flag goes
        // by job, the image by output. The lambda copies i_Image, so whatever that function refers
        // to must outlive the jobs.
        made.jobs.append({QStringLiteral("%1/%2").arg(i_Folder, file.fileName), [i_Image, unmade, output, i] {
                              const QImage image = i_Image(output);
                              (*unmade)[std::size_t(i)] = image.isNull();
                              return image;
                          }});
    }
    return made;
}

static QString NativeList(const QStringList& i_Paths)
{
    QStringList native;
    for (const QString& path : i_Paths)
        native.append(QDir::toNativeSeparators(path));
    return native.join(QLatin1Char('\n'));
}

ExportReport ReportOutcome(const OutputFilePlan& i_Plan, const OutputJobs& i_Jobs,
                           const ParallelExport::Outcome& i_Outcome)
{
    ExportReport report;
    report.problems = i_Plan.problems;
    report.writtenPaths = i_Outcome.written;
    QStringList unmade, failed;
    // Walking the jobs, not the list of failures, lists the paths in plan order.
    for (int i = 0; i < i_Jobs.jobs.size(); ++i) {
        const QString& path = i_Jobs.jobs.at(i).path;
        if (!i_Outcome.failed.contains(path))
            continue;
        // A failed path counts as short of memory only if its flag is set; without flags it counts
        // as a failed write.
        if (i_Jobs.unmade && i_Jobs.unmade->at(std::size_t(i)))
            unmade.append(path);
        else
            failed.append(path);
    }
    if (!unmade.isEmpty())
        report.problems.append(Tr("There was not enough memory to make these images, so they were not written:\n%1")
                                   .arg(NativeList(unmade)));
    if (!failed.isEmpty())
        report.problems.append(Tr("These files could not be written:\n%1").arg(NativeList(failed)));
    if (i_Outcome.cancelled) {
        report.problems.append(i_Outcome.written.isEmpty()
                                   ? Tr("Saving was cancelled before any file was written.")
                                   : Tr("Saving was cancelled. These files were written:\n%1")
                                         .arg(NativeList(i_Outcome.written)));
    }
    return report;
}

ExportReport WriteOutputImages(const QString& i_Folder, const OutputFilePlan& i_Plan,
                               const QList<QImage>& i_Images, int i_Quality)
{
    // The images are held by reference, and an output beyond the end of the list gives a null
    // image.
    OutputJobs jobs = MakeOutputJobs(i_Folder, i_Plan, [&i_Images](int i_Output) {
        return i_Output < i_Images.size() ? i_Images.at(i_Output) : QImage();
    });
    // A missing image here was never to be made: its file just fails.
    jobs.unmade.reset();
    // The jobs keep their own pointers to the flags and still mark them after the reset; only the
    // report no longer sees them.
    return ReportOutcome(i_Plan, jobs, ParallelExport::WriteAll(jobs.jobs, i_Quality));
}

} // namespace CanvasExport
