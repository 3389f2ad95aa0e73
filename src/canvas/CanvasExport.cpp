#include "canvas/CanvasExport.h"

#include "shared/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QImageWriter>
#include <QSaveFile>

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
    if (!IsValidFileNamePart(i_Prefix)) {
        plan.problems.append(Tr("The output filename prefix \"%1\" may only hold letters, digits, underscores, "
                                "hyphens, full stops and blanks: no image was saved.")
                                 .arg(i_Prefix));
        return plan;
    }
    const QString prefix = i_Prefix.isEmpty() ? i_PictureBaseName : i_Prefix;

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
        plan.problems.append(Tr("Outputs %1 would all be saved as \"%2\": none of them was saved.")
                                 .arg(QuotedList(labels), OutputFileName(prefix, i_Labels.at(outputs.first()))));
    }

    for (int i : named) {
        if (byName.value(OutputFileName(prefix, i_Labels.at(i)).toCaseFolded()).size() == 1)
            plan.files.append({i, OutputFileName(prefix, i_Labels.at(i))});
    }
    return plan;
}

static bool WritePng(const QString& i_Path, const QImage& i_Image, int i_Quality)
{
    if (i_Image.isNull())
        return false;
    QSaveFile file(i_Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "PNG");
    writer.setQuality(i_Quality);
    if (!writer.write(i_Image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ExportReport WriteOutputImages(const QString& i_Folder, const OutputFilePlan& i_Plan,
                               const QList<QImage>& i_Images, int i_Quality)
{
    ExportReport report;
    report.problems = i_Plan.problems;
    QStringList failed;
    for (const OutputFile& file : i_Plan.files) {
        const QString path = QStringLiteral("%1/%2").arg(i_Folder, file.fileName);
        const QImage image = file.output < i_Images.size() ? i_Images.at(file.output) : QImage();
        if (WritePng(path, image, i_Quality))
            report.writtenPaths.append(path);
        else
            failed.append(QDir::toNativeSeparators(path));
    }
    if (!failed.isEmpty())
        report.problems.append(Tr("These files could not be written:\n%1").arg(failed.join(QLatin1Char('\n'))));
    return report;
}

} // namespace CanvasExport
