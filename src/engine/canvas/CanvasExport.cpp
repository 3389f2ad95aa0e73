/*
 * Turns a prefix and a list of labels into the files to write and the sentences that explain
 * refusals. PlanOutputFiles first settles the prefix, then drops invalid labels, groups the rest
 * by case-folded file name and keeps only names used once. OutputFileName builds the name at each
 * step, so grouping, messages and the final list agree.
 */
#include "engine/canvas/CanvasExport.h"

#include "engine/export/FileNames.h"

#include <QCoreApplication>
#include <QHash>

namespace CanvasExport {

static QString Tr(const char* i_Text)
{
    return QCoreApplication::translate("PAGE_CANVAS_OPTION", i_Text);
}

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
    const QString prefixProblem = PrefixProblem(i_Prefix);
    if (!prefixProblem.isEmpty()) {
        plan.problems.append(prefixProblem);
        return plan;
    }
    const QString prefix = i_Prefix.isEmpty() ? i_PictureBaseName : i_Prefix;

    QList<int> named;
    QHash<QString, QList<int>> byName;
    // QHash has no dependable order, so this list keeps the names in order of first appearance and
    // the clash messages follow the outputs.
    QStringList order;
    for (int i = 0; i < i_Labels.size(); ++i) {
        if (!IsValidFileNamePart(i_Labels.at(i))) {
            plan.problems.append(Tr("Output \"%1\" was not saved: its label may only hold letters, digits, "
                                    "underscores, hyphens, full stops and blanks.")
                                     .arg(i_Labels.at(i)));
            continue;
        }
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
        // Both texts go into one arg() call, so a "%1" inside a picture's base name is not
        // mistaken for a place to fill.
        plan.problems.append(Tr("Outputs %1 would all be saved as \"%2\": none of them was saved.")
                                 .arg(QuotedList(labels), OutputFileName(prefix, i_Labels.at(outputs.first()))));
    }

    for (int i : named) {
        if (byName.value(OutputFileName(prefix, i_Labels.at(i)).toCaseFolded()).size() == 1)
            plan.files.append({i, OutputFileName(prefix, i_Labels.at(i))});
    }
    return plan;
}

} // namespace CanvasExport
